import { render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { afterEach, describe, expect, it } from 'vitest';
import { installShellMock, uninstallShellMock } from '../shell/testing';
import { createTexts } from './i18n';
import { RootProvider, useLocale } from './RootProvider';

function Shown() {
  const { locale } = useLocale();
  return <span data-testid="locale">{locale}</span>;
}

/** Notes what each of its renders showed, and the document's language at the time. */
function Rendered({ seen }: { seen: string[] }) {
  const { t } = useTranslation();
  seen.push(`${document.documentElement.lang}: ${t('desktop.DESKTOP_SETTINGS')}`);
  return null;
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

  it.each([
    ['en-US', 'en: Settings'],
    ['zh-Hant-TW', 'zh-TW: 設定'],
    ['fr-FR', 'en: Settings'],
    [null, 'ko: 설정'],
  ])('renders in the language the shell handed over (%s) from the first render', (tag, first) => {
    const shell = installShellMock({ osFamily: 'linux', osLocale: tag });
    const texts = createTexts();
    const seen: string[] = [];
    render(
      <RootProvider i18n={texts}>
        <I18nextProvider i18n={texts}>
          <Rendered seen={seen} />
        </I18nextProvider>
      </RootProvider>,
    );
    expect(seen[0]).toBe(first);
    expect(new Set(seen)).toEqual(new Set([first]));
    expect(shell.invokes.map((i) => i.cmd)).not.toContain('plugin:os|locale');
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
