import { render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installShellMock, uninstallShellMock } from '../shell/testing';
import { createTexts } from './i18n';
import { RootProvider, useLocale } from './RootProvider';

function Shown() {
  const { locale } = useLocale();
  return <span data-testid="locale">{locale}</span>;
}

describe('RootProvider', () => {
  afterEach(() => {
    uninstallShellMock();
    document.documentElement.lang = '';
  });

  it.each([
    ['zh-TW', 'tw', 'zh-TW', '設定'],
    ['zh-Hans-CN', 'cn', 'zh-CN', '设置'],
    ['ja-JP', 'ja', 'ja', '設定'],
    ['fr-FR', 'en', 'en', 'Settings'],
  ])('takes the system locale %s as %s', async (tag, locale, htmlLang, settings) => {
    const shell = installShellMock();
    shell.handle('plugin:os|locale', () => tag);
    const texts = createTexts();
    render(
      <RootProvider i18n={texts}>
        <Shown />
      </RootProvider>,
    );
    await waitFor(() => expect(screen.getByTestId('locale').textContent).toBe(locale));
    await waitFor(() => expect(document.documentElement.lang).toBe(htmlLang));
    expect(texts.t('desktop.DESKTOP_SETTINGS')).toBe(settings);
  });

  it('stays Korean when the system has no locale', async () => {
    const shell = installShellMock();
    shell.fail('plugin:os|locale', 'no locale');
    render(
      <RootProvider i18n={createTexts()}>
        <Shown />
      </RootProvider>,
    );
    await waitFor(() => expect(document.documentElement.lang).toBe('ko'));
    expect(screen.getByTestId('locale').textContent).toBe('ko');
  });
});
