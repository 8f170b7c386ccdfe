import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { App } from './App';

vi.mock('./pages/Info/Info', () => ({
  Info: () => {
    throw new Error('the info page broke');
  },
}));

describe('a page that fails to render', () => {
  it('shows its error inside the app container and leaves the other pages alone', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const broken = render(<App path="/info" />);
    expect(screen.getByRole('heading', { name: 'Unexpected Application Error!' })).toBeVisible();
    expect(screen.getByRole('heading', { name: 'the info page broke' })).toBeVisible();
    expect(broken.container.firstElementChild).toHaveClass('app');
    broken.unmount();

    render(<App path="/exit" />);
    expect(screen.queryByText('Unexpected Application Error!')).not.toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'QuitAlert' })).toBeInTheDocument();
  });
});
