import { useState } from 'react';
import { cx } from '../../kit/classes';
import { websiteTranslationLanguageSelect } from '../../platform/commands';
import { fromNative } from '../../platform/eventSources';
import { useShellEvent } from '../../platform/useShellEvent';
import './website-language.css';

/** Payload of onWebsiteLanguageData: the list travels as JSON text. */
interface WebsiteLanguageData {
  items: string;
  selected: string;
}

interface Entry {
  /** Passed back as it came; only a text can match `selected`. */
  id: unknown;
  label: string;
}

interface ListState {
  entries: Entry[];
  selected: string | undefined;
}

/** The entries of `items`, or null when it is no JSON list (the page then keeps its list). */
function readEntries(items: unknown): Entry[] | null {
  if (typeof items !== 'string') {
    return null;
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(items);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) {
    return null;
  }
  return parsed
    .filter((item): item is Record<string, unknown> => typeof item === 'object' && item !== null)
    .map((item) => ({
      id: item.id,
      label:
        typeof item.label === 'string' || typeof item.label === 'number' ? String(item.label) : '',
    }));
}

/** The website-translation language list: a click hands the entry's id to the site. */
export function WebsiteLanguage() {
  const [list, setList] = useState<ListState>({ entries: [], selected: undefined });

  // The site's list reaches the page through the native opener, whatever window it names.
  useShellEvent<WebsiteLanguageData | null>(
    'onWebsiteLanguageData',
    (data) => {
      const entries = readEntries(data?.items);
      if (entries === null) {
        return;
      }
      setList({
        entries,
        selected: typeof data?.selected === 'string' ? data.selected : undefined,
      });
    },
    fromNative,
  );

  return (
    <section className="website-language" aria-label="WebsiteLanguage" data-page="WebsiteLanguage">
      <ul className="language">
        {list.entries.map(({ id, label }, index) => {
          const active = typeof id === 'string' && id === list.selected;
          return (
            <li
              // Ids are unique within a list; the index keeps React's keys apart if they are not.
              key={`${index}:${String(id)}`}
              className="language-item"
              aria-current={active || undefined}
              onClick={() => void websiteTranslationLanguageSelect(id).catch(() => {})}
            >
              <span className={cx('language-item-button', active && 'active')}>{label}</span>
              {active && <span className="check-icon" />}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
