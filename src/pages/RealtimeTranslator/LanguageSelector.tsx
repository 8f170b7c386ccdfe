import { useEffect, useMemo, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { sendLogClick } from '../../platform/commands';
import { languageOpen, type LanguageItem } from '../../platform/realtimeTranslator';
import { useLanguageChoice, type Side } from './languageChoice';
import type { LanguageSet } from './session';

/** These come first in the source list, in this order; the others keep the site's order. */
const SOURCE_RANK: Record<string, number> = { en: 0, ja: 1, ko: 2 };
const rank = (id: string) => SOURCE_RANK[id] ?? 3;

export function sourceIds(set: LanguageSet): string[] {
  return [...set.keys()].sort((a, b) => rank(a) - rank(b));
}

export interface LanguageSelectorDropdownProps {
  items: readonly LanguageItem[];
  selectedId: string;
  disabled?: boolean;
  onClick?: () => void;
}

export function LanguageSelectorDropdown({
  items,
  selectedId,
  disabled = false,
  onClick,
}: LanguageSelectorDropdownProps) {
  const label = items.find((item) => item.id === selectedId)?.label ?? '';
  return (
    <div className="language-selector-dropdown">
      <button type="button" className="language-btn" disabled={disabled} onClick={onClick}>
        {label}
        <span aria-label="열기" />
      </button>
    </div>
  );
}

export interface RealtimeTranslatorLanguageSelectorProps {
  supportedLanguageSet: LanguageSet;
  initialSourceLanguageId: string;
  initialTargetLanguageId: string;
  selectedSourceLanguageId: string;
  selectedTargetLanguageId: string;
  disabled?: boolean;
  onLanguageChange?: (source: string, target: string) => void;
}

const quiet = (run: Promise<unknown>) => void run.catch(() => {});

/**
 * Source button, swap button, target button. The lists open in their own window; the pair
 * stays with the owner, which hears of every change through `onLanguageChange`.
 */
export function RealtimeTranslatorLanguageSelector({
  supportedLanguageSet: set,
  initialSourceLanguageId,
  initialTargetLanguageId,
  selectedSourceLanguageId: source,
  selectedTargetLanguageId: target,
  disabled = false,
  onLanguageChange,
}: RealtimeTranslatorLanguageSelectorProps) {
  const { t } = useTranslation();
  const choice = useLanguageChoice();
  const report = useRef(onLanguageChange);
  report.current = onLanguageChange;

  const sourceList = useMemo(
    () => sourceIds(set).map((id) => ({ id, label: t(`common.LANG_${id.toUpperCase()}`) })),
    [set, t],
  );
  const targetList = useMemo(
    () =>
      (set.get(source) ?? []).map((id) => ({ id, label: t(`common.LANG_${id.toUpperCase()}`) })),
    [set, source, t],
  );
  const isSource = (id: string) => sourceList.some((item) => item.id === id);

  // The two sides never name the same language: the side that did not just change gives way.
  const previous = useRef({ source: initialSourceLanguageId, target: initialTargetLanguageId });
  useEffect(() => {
    const before = previous.current;
    previous.current = { source, target };
    if (source !== target) {
      return;
    }
    if (source !== before.source) {
      report.current?.(source, before.source);
    }
    if (target !== before.target) {
      if (sourceList.some((item) => item.id === before.target)) {
        report.current?.(before.target, target);
      } else {
        report.current?.(initialSourceLanguageId, target);
      }
    }
  }, [source, target, sourceList, targetList, initialSourceLanguageId]);

  function open(side: Side) {
    const title =
      side === 'source' ? 'desktop.DESKTOP_SELECT_SORLANG' : 'desktop.DESKTOP_SELECT_TARLANG';
    quiet(
      languageOpen(
        t(title),
        side === 'source' ? sourceList : targetList,
        side === 'source' ? source : target,
      ),
    );
    quiet(sendLogClick(side === 'source' ? 'sbtm.lagsordropdown' : 'sbtm.lagtgtdropdown'));
    choice.begin({
      side,
      other: side === 'source' ? target : source,
      report: (s, t) => report.current?.(s, t),
    });
  }

  function swap() {
    report.current?.(target, source);
    quiet(sendLogClick('sbtm.lagswitch'));
  }

  return (
    <div className="language-selector-wrapper">
      <LanguageSelectorDropdown
        items={sourceList}
        selectedId={source}
        disabled={disabled}
        onClick={() => open('source')}
      />
      <button
        type="button"
        className="btn-switch"
        disabled={disabled || !isSource(target)}
        onClick={swap}
      />
      <LanguageSelectorDropdown
        items={targetList}
        selectedId={target}
        disabled={disabled}
        onClick={() => open('target')}
      />
    </div>
  );
}
