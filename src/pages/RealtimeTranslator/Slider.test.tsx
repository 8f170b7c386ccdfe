import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Slider, sliderPosition } from './Slider';

/** The slider with a track whose left edge is at x = 100. */
function renderSlider(value: number, onChange?: (v: number) => void) {
  const view = render(<Slider min={30} max={100} suffix="%" value={value} onChange={onChange} />);
  const input = screen.getByRole('slider');
  vi.spyOn(input, 'getBoundingClientRect').mockReturnValue({ left: 100 } as DOMRect);
  const tooltip = view.container.querySelector('.tooltip-num')!;
  const fill = view.container.querySelector<HTMLElement>('.fill-track')!;
  return { view, input, tooltip, fill };
}

describe('Slider', () => {
  it.each<[number, number, string]>([
    [30, 4, '30%'],
    [65, 34, '65%'],
    [100, 64, '100%'],
  ])('at %d puts the thumb, the fill and the tooltip at %d px', (value, pos, text) => {
    const { tooltip, fill } = renderSlider(value);
    expect(sliderPosition(value, 30, 100)).toBe(pos);
    expect(fill.style.width).toBe(`${pos}px`);
    expect((tooltip as HTMLElement).style.left).toBe(`${pos}px`);
    expect(tooltip).toHaveTextContent(text);
  });

  it('shows the tooltip with the pointer within 8 px of the thumb, hides it past that', () => {
    const { input, tooltip } = renderSlider(65); // thumb at 134 on screen
    const near = () => tooltip.classList.contains('show');
    expect(near()).toBe(false);
    fireEvent.mouseMove(input, { clientX: 142 });
    expect(near()).toBe(true);
    fireEvent.mouseMove(input, { clientX: 126 });
    expect(near()).toBe(true);
    fireEvent.mouseMove(input, { clientX: 142.5 });
    expect(near()).toBe(false);
    fireEvent.mouseMove(input, { clientX: 134 });
    fireEvent.mouseLeave(input);
    expect(near()).toBe(false);
  });

  it('keeps the tooltip while a button is held, wherever the pointer goes, until released over it', () => {
    const { input, tooltip } = renderSlider(30);
    fireEvent.mouseDown(input);
    fireEvent.mouseMove(input, { clientX: 160 });
    fireEvent.mouseLeave(input);
    expect(tooltip).toHaveClass('show');
    fireEvent.mouseUp(input);
    expect(tooltip).not.toHaveClass('show');
  });

  it('reports each value and shows only what its owner passes back', () => {
    const reported: number[] = [];
    const { input, tooltip } = renderSlider(50, (v) => reported.push(v));
    fireEvent.change(input, { target: { value: '70' } });
    expect(reported).toEqual([70]);
    expect(tooltip).toHaveTextContent('50%');

    function Owner() {
      const [value, setValue] = useState(50);
      return <Slider min={30} max={100} suffix="%" value={value} onChange={setValue} />;
    }
    const owned = render(<Owner />);
    fireEvent.change(within(owned.container).getByRole('slider'), { target: { value: '80' } });
    expect(owned.container.querySelector('.tooltip-num')).toHaveTextContent('80%');
    const width = owned.container.querySelector<HTMLElement>('.fill-track')!.style.width;
    expect(parseFloat(width)).toBeCloseTo(4 + (60 * 50) / 70, 10);
  });
});
