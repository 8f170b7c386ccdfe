import { describe, expect, it } from 'vitest';
import { SUPPORTED_LOCALES } from '../constants';
import { LANGUAGE_FILES, NAMESPACES } from '../platform/i18n';

const NBSP = '\u00a0';

/** Every key the pages and the native menus read, by namespace. */
const USED: Record<(typeof NAMESPACES)[number], string[]> = {
  common: [
    'OK',
    'CANCEL',
    'LOGOUT',
    'MANAGE_TRANSLATE',
    'SERVICE_CENTER',
    'FOOTER_NOTICE',
    'THEME_SETTING',
    'THEME_LIGHT',
    'THEME_DARK',
    'THEME_SYSTEM',
    'HOME',
    'EDIT2',
    'GLOSSARY',
    ...[
      'KO',
      'EN',
      'JA',
      'ZH-CN',
      'ZH-TW',
      'ES',
      'FR',
      'DE',
      'RU',
      'PT',
      'VI',
      'TH',
      'ID',
      'HI',
    ].map((code) => `LANG_${code}`),
    'LANG_AUTO',
    'LANG_DETECTED',
    'LANG_IT',
    'LANG_AR',
  ],
  error: ['ERROR_NETWORK'],
  desktop: [
    ...['VOICE', 'DOCUMENT', 'IMAGE', 'TEXT', 'EDITING'].flatMap((b) => [
      `DESKTOP_BENEFIT_${b}`,
      `DESKTOP_BENEFIT_${b}_SUB`,
    ]),
    'DESKTOP_HOME_SUB',
    'DESKTOP_LOG_IN',
    'DESKTOP_EXIT',
    'DESKTOP_PLEASE_UPDATE',
    'DESKTOP_UPDATED_NONEBR',
    'DESKTOP_VIEW_UPDATE_HISTORY',
    'DESKTOP_UPDATE',
    'DESKTOP_UPDATE_LATER',
    'DESKTOP_UPDATING',
    'DESKTOP_NETWORK_ERROR_1',
    'DESKTOP_NETWORK_ERROR_2',
    'DESKTOP_RETRY',
    'DESKTOP_CANCEL_UPDATE',
    'DESKTOP_UP_TO_DATE',
    'DESKTOP_NEED_UPDATE',
    'DESKTOP_UPDATE_HISTORY',
    'DESKTOP_LICENSES',
    'DESKTOP_SETTINGS',
    'DESKTOP_SETTING_LAUNCH',
    'DESKTOP_SETTING_LAUNCH_AUTO',
    'DESKTOP_SETTING_LAUNCH_MANNUAL',
    'DESKTOP_SETTING_LAUNCH_GUIDE_WINDOW',
    'DESKTOP_SETTING_LAUNCH_GUIDE_MAC',
    'DESKTOP_RUN_APP_BACKGROUND_1',
    'DESKTOP_ENABLE_SHORTCUT',
    'DESKTOP_DISABLE_SHORTCUT',
    'DESKTOP_ALERT_AUTHORITY',
    'DESKTOP_EXIT_APP',
    'DESKTOP_RUN_APP_BACKGROUND_2',
    'DESKTOP_COMPLETELY_EXIT',
    'DESKTOP_ASK_RUN_BACKGROUND',
    'DESKTOP_ALERT_RUN_BACKGROUND',
    'DESKTOP_SHORTCUT',
    'DESKTOP_DONT_SHOW_AGAIN',
    'DESKTOP_RUN_BACKGROUND',
    'DESKTOP_ALERT_LAUNCH',
    'DESKTOP_ALERT_LAUNCH_GUIDE',
    'DESKTOP_LAUNCH_RUN',
    'DESKTOP_LAUNCH_CLOSE',
    'DESKTOP_ACCOUNT_MANAGEMENT',
    'DESKTOP_ALERT_AUTHORITY_BR',
    'DESKTOP_ALERT_PERMISSION_STILL_VISIBLE',
    'DESKTOP_CAPTURE_GUIDE_MOUSE',
    'DESKTOP_CAPTURE_TARGET1',
    'DESKTOP_CAPTURE_TARGET2',
    'DESKTOP_CAPTURE_OK',
    'DESKTOP_CAPTURE_CANCLE',
    'DESKTOP_GRANT_TITLE',
    'DESKTOP_GRANT_SUBTITLE',
    'DESKTOP_GRANT_STEP_1',
    'DESKTOP_GRANT_STEP_2',
    'DESKTOP_GRANT_MOVE',
    'DESKTOP_MIC_PERMISSION_TITLE_1',
    'DESKTOP_MIC_PERMISSION_TITLE_2',
    'DESKTOP_MIC_PERMISSION_SUB',
    'DESKTOP_MIC_PERMISSION_1',
    'DESKTOP_MIC_PERMISSION_2',
    'DESKTOP_SELECT_SORLANG',
    'DESKTOP_SELECT_TARLANG',
    'DESKTOP_VOICE_TRANS_END',
    'DESKTOP_VOICE_VIEW',
    'DESKTOP_VOICE_END_FAILED',
    'DESKTOP_MOVE',
    'DESKTOP_VOICE_ONGOING',
    'DESKTOP_VOICE_EXIT',
    'DESKTOP_VOICE_LANG_CHANGE',
    'DESKTOP_VOICE_LANG_CHANGED',
    'DESKTOP_VOICE_NOT_CHANGE',
    'DESKTOP_ERROR_TEMPORARY',
    'DESKTOP_ERROR_TEMPORARY_RETRY',
    'DESKTOP_VOICE_TRANS_SETTING',
    'DESKTOP_VOICE_VIEWMODE',
    'DESKTOP_VOICE_TRANSVIEW',
    'DESKTOP_VOICE_ORI_TRANSVIEW',
    'DESKTOP_VOICE_SETTING_TEXT',
    ...['ST', 'S', 'M', 'L', 'LT'].map((s) => `DESKTOP_VOICE_VIEW_${s}`),
    'DESKTOP_TEXT_TRANSLATION',
    'DESKTOP_IMAGE_TRANSLATION',
    'DESKTOP_DOCUMENT_TRANSLATION',
    'DESKTOP_VOICE_TRANSLATION',
    'DESKTOP_WEBSITE_TRANS',
    'DESKTOP_CAPTURE_TRANSLATE',
    'DESKTOP_DIVU_INFO',
    'DESKTOP_OPEN_DIVU_WEB',
    'DESKTOP_CUT',
    'DESKTOP_COPY',
    'DESKTOP_PASTE',
    'DESKTOP_SELECT_ALL',
    'DESKTOP_MIC_ASK',
    'DESKTOP_MIC_ALLOW',
    'DESKTOP_MIC_DONT_ALLOW',
  ],
};

/** Texts whose exact form matters: the native side compares some, the pages keep blanks. */
const EXACT: [language: string, key: string, text: string][] = [
  ['en', 'desktop.DESKTOP_TEXT_TRANSLATION', 'Text translation'],
  ['en', 'desktop.DESKTOP_CAPTURE_TRANSLATE', 'Capture and Translate Image'],
  ['en', 'desktop.DESKTOP_LOG_IN', 'Log In'],
  ['en', 'common.LOGOUT', 'Log out'],
  ['en', 'desktop.DESKTOP_DIVU_INFO', 'Zarevo Didu Information'],
  ['en', 'desktop.DESKTOP_OPEN_DIVU_WEB', 'Open Zarevo Didu Web'],
  ['en', 'desktop.DESKTOP_SELECT_SORLANG', 'Select source language'],
  ['en', 'desktop.DESKTOP_SELECT_TARLANG', 'Select target language'],
  ['en', 'error.ERROR_NETWORK', 'The network connection is unstable.'],
  ['en', 'desktop.DESKTOP_UPDATING', '<0>Updating</0><br/>Do not close the app.  '],
  ['en', 'desktop.DESKTOP_RETRY', 'Retry  '],
  ['en', 'desktop.DESKTOP_RUN_APP_BACKGROUND_1', 'Translate text immediately after copying.  '],
  ['en', 'desktop.DESKTOP_CAPTURE_CANCLE', 'Cancel '],
  [
    'en',
    'desktop.DESKTOP_ALERT_AUTHORITY_BR',
    'In <0>system settings,</0><br/>please allow permissions for Zarevo Didu.',
  ],
  [
    'en',
    'desktop.DESKTOP_ALERT_LAUNCH_GUIDE',
    'When you turn on your PC, the app will launch<br>automatically enabling faster translation.',
  ],
  ['en', 'desktop.DESKTOP_HOME_SUB', 'Seamless AI translation for any file<br/>Zarevo Didu.'],
  [
    'en',
    'desktop.DESKTOP_CAPTURE_TARGET1',
    'Would you like to proceed with translation into {{target}}?',
  ],
  ['en', 'common.LANG_PT', `Portuguese${NBSP}`],
  ['en', 'common.LANG_DETECTED', '{{language}} - detected'],
  ['ko', 'error.ERROR_NETWORK', '네트워크 연결이 원활하지 않습니다.'],
  ['ko', 'desktop.DESKTOP_SELECT_SORLANG', '출발 언어 선택'],
  ['ko', 'desktop.DESKTOP_VOICE_VIEW', '기록 보기 '],
  ['ko', 'desktop.DESKTOP_VOICE_ONGOING', `진행 중인 실시간 번역이 있습니다.${NBSP}`],
  ['ko', 'desktop.DESKTOP_VOICE_ORI_TRANSVIEW', '원문 + 번역문 '],
  ['ko', 'common.LANG_PT', '포르투갈어'],
  ['ja', 'desktop.DESKTOP_CAPTURE_GUIDE_MOUSE', '翻訳する範囲をマウスで選択してください。'],
  ['tw', 'desktop.DESKTOP_CAPTURE_CANCLE', '取消翻譯'],
  ['id', 'desktop.DESKTOP_CAPTURE_OK', 'Terjemahkan'],
  [
    'ko',
    'desktop.DESKTOP_GRANT_TITLE',
    '캡처 후 이미지 번역 기능을 사용하시면<br />화면의 이미지를 빠르게 번역할 수 있습니다.',
  ],
  [
    'en',
    'desktop.DESKTOP_MIC_PERMISSION_TITLE_2',
    'Your speech is translated immediately <br/>and automatically saved as a transcript.',
  ],
  ['ja', 'desktop.DESKTOP_GRANT_STEP_1', '<0>1.</0> ｢プライバシーとセキュリティ」に移動'],
  ['cn', 'desktop.DESKTOP_GRANT_STEP_2', '<0>2.</0> 录屏与"系统录音" > 打开"Zarevo Didu"权限'],
  ['tw', 'desktop.DESKTOP_GRANT_STEP_2', '<0>2.</0> 螢幕與「系統錄音」 > 開啟Zarevo Didu」權限'],
  ['ja', 'common.CANCEL', '取り消し'],
];

const entries = SUPPORTED_LOCALES.map((code) => [code, LANGUAGE_FILES[code]] as const);

/** The mark-up and placeholders of a text, which every translation must keep. */
function structure(text: string): string[] {
  const slots = text.match(/<\/?\d+>/g) ?? [];
  const names = (text.match(/\{\{\w+\}\}/g) ?? []).sort();
  return [...slots, ...names];
}

describe('language files', () => {
  it.each(entries)('%s has exactly the three namespaces', (_, texts) => {
    expect(Object.keys(texts).sort()).toEqual([...NAMESPACES].sort());
  });

  it.each(entries)('%s has every key the application reads, none empty', (_, texts) => {
    for (const namespace of NAMESPACES) {
      for (const key of USED[namespace]) {
        expect(texts[namespace][key]?.trim(), `${namespace}.${key}`).toBeTruthy();
      }
    }
  });

  it.each(entries)('%s carries the same keys as the Korean file', (_, texts) => {
    for (const namespace of NAMESPACES) {
      expect(Object.keys(texts[namespace]).sort()).toEqual(
        Object.keys(LANGUAGE_FILES.ko[namespace]).sort(),
      );
    }
  });

  it.each(entries)('%s keeps the slots and placeholders of the Korean texts', (_, texts) => {
    for (const namespace of NAMESPACES) {
      for (const [key, text] of Object.entries(texts[namespace])) {
        expect(structure(text), `${namespace}.${key}`).toEqual(
          structure(LANGUAGE_FILES.ko[namespace][key]),
        );
      }
    }
  });

  it.each(EXACT)('%s %s reads exactly as it must', (language, key, text) => {
    const [namespace, name] = key.split('.') as [(typeof NAMESPACES)[number], string];
    expect(LANGUAGE_FILES[language as (typeof SUPPORTED_LOCALES)[number]][namespace][name]).toBe(
      text,
    );
  });

  it('names the product the same way everywhere', () => {
    for (const [code, texts] of entries) {
      const all = Object.values(texts).flatMap((section) => Object.values(section));
      for (const text of all.filter((t) => /zarevo/i.test(t))) {
        expect(text, code).toContain('Zarevo Didu');
      }
    }
  });
});
