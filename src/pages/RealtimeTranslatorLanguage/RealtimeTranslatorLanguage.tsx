import { OverlayScrollbarsComponent } from 'overlayscrollbars-react';
import { useEffect, useState } from 'react';
import { WINDOWS_VARIANT_FAMILIES } from '../../platform/commands';
import { dragRegion } from '../../platform/dragRegion';
import { fromNative } from '../../platform/eventSources';
import { osFamily } from '../../platform/native';
import {
  languageClose,
  languageSelect,
  RT_EVENT,
  type LanguageItem,
} from '../../platform/realtimeTranslator';
import { useAppIcon } from '../../platform/useAppIcon';
import { useShellEvent } from '../../platform/useShellEvent';
import './realtime-translator-language.css';

export interface RealtimeTranslatorLanguageData {
  title: string;
  items: string;
  selected: string;
}

const SCROLLBARS = {
  overflow: { x: 'hidden', y: 'scroll' },
  scrollbars: { theme: 'os-theme-zarevo', autoHide: 'scroll', autoHideDelay: 1300 },
} as const;

/** The entries of an `items` text, or null when it is no list; entries without text fields are left out. */
export function parseItems(items: unknown): LanguageItem[] | null {
  let parsed: unknown;
  try {
    parsed = typeof items === 'string' ? JSON.parse(items) : null;
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) {
    return null;
  }
  return parsed.filter(
    (entry): entry is LanguageItem =>
      typeof entry === 'object' &&
      entry !== null &&
      typeof (entry as LanguageItem).id === 'string' &&
      typeof (entry as LanguageItem).label === 'string',
  );
}

const quiet = (run: Promise<unknown>) => void run.catch(() => {});

export function RealtimeTranslatorLanguage() {
  const { appIcon } = useAppIcon();
  const [isWindows, setIsWindows] = useState(false);
  const [title, setTitle] = useState('');
  const [list, setList] = useState<LanguageItem[]>([]);
  const [selected, setSelected] = useState<string | null>(null);

  useEffect(() => {
    osFamily().then(
      (family) => setIsWindows(family !== null && WINDOWS_VARIANT_FAMILIES.includes(family)),
      () => {},
    );
  }, []);

  useShellEvent<RealtimeTranslatorLanguageData | null>(
    RT_EVENT.LANGUAGE_DATA,
    (data) => {
      if (typeof data?.title === 'string') {
        setTitle(data.title);
      }
      // An unreadable list keeps the list and mark shown before.
      const items = parseItems(data?.items);
      if (items === null) {
        return;
      }
      setList(items);
      setSelected(typeof data?.selected === 'string' ? data.selected : null);
    },
    fromNative,
  );

  return (
    <section
      className="realtime-translator-language"
      aria-label="RealtimeTranslatorLanguage"
      data-page="RealtimeTranslatorLanguage"
    >
      <div className={isWindows ? 'title-bar windows' : 'title-bar'} {...dragRegion}>
        {isWindows && <div className="title-bar-icon">{appIcon}</div>}
        <p className="title-bar-title">{title}</p>
        {isWindows && (
          <a
            className="title-bar-close"
            aria-label="close"
            onClick={() => quiet(languageClose())}
          />
        )}
      </div>
      <OverlayScrollbarsComponent element="div" className="content" options={SCROLLBARS} defer>
        <ul>
          {list.map((item, index) => {
            const marked = item.id === selected;
            return (
              // Target lists may repeat an id, so the position is part of the key.
              <li
                key={`${index}:${item.id}`}
                className="language-item"
                onClick={() => quiet(languageSelect(item.id))}
              >
                <span className={marked ? 'language-item-button active' : 'language-item-button'}>
                  {item.label}
                </span>
                {marked && <span className="check-icon" />}
              </li>
            );
          })}
        </ul>
      </OverlayScrollbarsComponent>
    </section>
  );
}
