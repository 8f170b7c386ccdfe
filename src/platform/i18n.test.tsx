import { act, render, screen } from '@testing-library/react';
import { I18nextProvider, Trans, useTranslation } from 'react-i18next';
import { describe, expect, it } from 'vitest';
import { createTexts, type LanguageFile } from './i18n';

const file = (
  desktop: Record<string, string>,
  common: Record<string, string> = {},
): LanguageFile => ({ common, desktop, error: {} });

describe('text library', () => {
  it('starts in Korean before any language is chosen', () => {
    const texts = createTexts();
    expect(texts.t('desktop.DESKTOP_SETTINGS')).toBe('설정');
    expect(texts.t('error.ERROR_NETWORK')).toBe('네트워크 연결이 원활하지 않습니다.');
  });

  it.each([
    ['a key the language lacks', 'en', 'desktop.ONLY_KO', '한국어만'],
    ['a language without a file', 'fr', 'desktop.BOTH', '둘 다'],
    ['a key of the language itself', 'en', 'desktop.BOTH', 'both'],
    ['a key found nowhere, shown without its namespace', 'en', 'desktop.NOWHERE', 'NOWHERE'],
    ['a key in another namespace', 'en', 'common.NAME', 'name'],
  ])('resolves %s', async (_, language, key, text) => {
    const texts = createTexts({
      ko: file({ BOTH: '둘 다', ONLY_KO: '한국어만' }, { NAME: '이름' }),
      en: file({ BOTH: 'both' }, { NAME: 'name' }),
    });
    await texts.changeLanguage(language);
    expect(texts.t(key)).toBe(text);
  });

  it('inserts values without HTML escaping', async () => {
    const texts = createTexts({ ko: file({ Q: '{{target}}?' }) });
    await texts.changeLanguage('ko');
    expect(texts.t('desktop.Q', { target: '<b>&' })).toBe('<b>&?');
  });

  it('names the chosen target language in the capture question', async () => {
    const texts = createTexts();
    await texts.changeLanguage('en');
    const target = texts.t('common.LANG_ZH-CN');
    expect(texts.t('desktop.DESKTOP_CAPTURE_TARGET1', { target })).toBe(
      'Would you like to proceed with translation into Chinese (Simplified)?',
    );
  });
});

function Marked({ k }: { k: string }) {
  return <Trans i18nKey={k} components={[<strong key="slot" />]} />;
}

function Plain({ k }: { k: string }) {
  const { t } = useTranslation();
  return <span data-testid="plain">{t(k)}</span>;
}

describe('texts on a page', () => {
  async function renderIn(language: string, ui: React.ReactElement) {
    const texts = createTexts();
    await texts.changeLanguage(language);
    const view = render(<I18nextProvider i18n={texts}>{ui}</I18nextProvider>);
    return { texts, ...view };
  }

  it('renders a marked part in the given slot and both line-break forms', async () => {
    const { container, rerender, texts } = await renderIn(
      'en',
      <Marked k="desktop.DESKTOP_UPDATING" />,
    );
    expect(container.querySelector('strong')).toHaveTextContent('Updating');
    expect(container.querySelectorAll('br')).toHaveLength(1);
    expect(container.textContent).toBe('UpdatingDo not close the app.  ');

    rerender(
      <I18nextProvider i18n={texts}>
        <Marked k="desktop.DESKTOP_ALERT_LAUNCH_GUIDE" />
      </I18nextProvider>,
    );
    expect(container.querySelectorAll('br')).toHaveLength(1);
    expect(container.textContent).not.toContain('<br');
  });

  it('keeps trailing spaces as they stand', async () => {
    await renderIn('en', <Plain k="desktop.DESKTOP_RETRY" />);
    expect(screen.getByTestId('plain').textContent).toBe('Retry  ');
  });

  it('re-renders every text when the language changes', async () => {
    const { texts } = await renderIn('ko', <Plain k="desktop.DESKTOP_LOG_IN" />);
    expect(screen.getByTestId('plain')).toHaveTextContent('로그인');
    await act(() => texts.changeLanguage('ja'));
    expect(screen.getByTestId('plain')).toHaveTextContent('ログイン');
  });
});
