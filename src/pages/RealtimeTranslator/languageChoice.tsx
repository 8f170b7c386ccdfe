import { createContext, useContext, useMemo, useRef, type ReactNode } from 'react';
import { sendLogClick } from '../../platform/commands';
import { RT_EVENT } from '../../platform/realtimeTranslator';
import { fromNative } from '../../platform/eventSources';
import { useShellEvent } from '../../platform/useShellEvent';

export type Side = 'source' | 'target';

/** What an opening of the list waits for: the side it opened, the other side's id then. */
export interface ChoiceWait {
  side: Side;
  other: string;
  report: (source: string, target: string) => void;
}

interface LanguageChoice {
  /** Starts the one wait of the window; an earlier one ends without effect. */
  begin(wait: ChoiceWait): void;
}

const LanguageChoiceContext = createContext<LanguageChoice>({ begin: () => {} });

export const useLanguageChoice = () => useContext(LanguageChoiceContext);

/** The code of a choice: the side's prefix and the id with its first hyphen taken out. */
export const choiceClick = (side: Side, id: string) =>
  `${side === 'source' ? 'sbtm.lagsor' : 'sbtm.lagtgt'}${id.replace('-', '')}`;

/**
 * Holds the window's single wait for a choice from the list window, with one listener for as
 * long as the page lives: openings do not add listeners, and a choice is taken once, for the
 * side of the latest opening, even while the selector itself is not drawn.
 */
export function LanguageChoiceProvider({ children }: { children?: ReactNode }) {
  const wait = useRef<ChoiceWait | null>(null);

  // Sender: native code (realtime_translator_language_select), addressed to this window.
  useShellEvent<unknown>(
    RT_EVENT.LANGUAGE_SELECT,
    (chosen) => {
      const current = wait.current;
      if (current === null || typeof chosen !== 'string') {
        return;
      }
      wait.current = null;
      if (current.side === 'source') {
        current.report(chosen, current.other);
      } else {
        current.report(current.other, chosen);
      }
      void sendLogClick(choiceClick(current.side, chosen)).catch(() => {});
    },
    fromNative,
  );

  const choice = useMemo<LanguageChoice>(
    () => ({
      begin(next) {
        wait.current = next;
      },
    }),
    [],
  );
  return <LanguageChoiceContext.Provider value={choice}>{children}</LanguageChoiceContext.Provider>;
}
