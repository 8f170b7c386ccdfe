import { useCallback, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { browserOpen } from '../../platform/commands';
import { nativeFetch } from '../../platform/http';
import { updateServer } from '../../platform/native';
import { useLocale } from '../../platform/RootProvider';
import { useOnFocus } from '../../platform/useOnFocus';
import { Collapse } from '../../widgets/Collapse';
import { Markdown } from '../../widgets/Markdown';
import './UpdateHistory.css';

export interface Release {
  version: string;
  pub_date?: string;
  notes?: Record<string, string>;
}

// The list comes from a server: only the fields in the shapes we show are kept.
function toRelease(entry: unknown): Release {
  const e = (typeof entry === 'object' && entry !== null ? entry : {}) as Record<string, unknown>;
  const notes =
    typeof e.notes === 'object' && e.notes !== null
      ? Object.fromEntries(
          Object.entries(e.notes).filter((n): n is [string, string] => typeof n[1] === 'string'),
        )
      : undefined;
  return {
    version: typeof e.version === 'string' ? e.version : '',
    ...(typeof e.pub_date === 'string' ? { pub_date: e.pub_date } : {}),
    ...(notes ? { notes } : {}),
  };
}

/** Year, month and day of month in the local time zone, as 2025.3.4; null for no date. */
export function releaseDate(text: string | undefined): string | null {
  if (text === undefined) {
    return null;
  }
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) {
    return null;
  }
  return `${date.getFullYear()}.${date.getMonth() + 1}.${date.getDate()}`;
}

const WEB_LINK = /^https?:\/\//i;

// Links in the notes leave for the user's browser; anything else goes nowhere.
function openLink(event: MouseEvent<HTMLElement>) {
  const link = (event.target as Element).closest('a');
  if (!link) {
    return;
  }
  event.preventDefault();
  const url = link.getAttribute('href') ?? '';
  if (WEB_LINK.test(url)) {
    browserOpen(url).catch(() => {});
  }
}

export function UpdateHistory() {
  const { t } = useTranslation();
  const { locale } = useLocale();
  const [releases, setReleases] = useState<Release[]>([]);

  const load = useCallback(async () => {
    try {
      const base = await updateServer();
      const answer = await nativeFetch(`${base}/releases/history/v2`);
      const list: unknown = await answer.json();
      if (Array.isArray(list)) {
        setReleases(list.map(toRelease));
      }
    } catch {
      // The list stays as it was.
    }
  }, []);

  useOnFocus(() => void load());

  return (
    <section className="history-page" aria-label="UpdateHistory" data-page="UpdateHistory">
      <h1 className="history-page__heading">{t('desktop.DESKTOP_UPDATE_HISTORY')}</h1>
      <ul className="history-list">
        {releases.map((release, i) => {
          const date = releaseDate(release.pub_date);
          const notes = release.notes?.[locale];
          return (
            <li key={`${i}-${release.version}`}>
              <Collapse>
                <Collapse.Title>
                  <div className="history-release">
                    <span className="history-release__version">
                      {`[${t('desktop.DESKTOP_UPDATE')}] v${release.version}`}
                    </span>
                    {date !== null && <span className="history-release__date">{date}</span>}
                  </div>
                </Collapse.Title>
                <Collapse.Content>
                  <div className="history-notes" onClick={openLink}>
                    {notes ? <Markdown>{notes}</Markdown> : <p>-</p>}
                  </div>
                </Collapse.Content>
              </Collapse>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
