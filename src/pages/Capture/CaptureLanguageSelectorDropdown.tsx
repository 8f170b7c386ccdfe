import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { cx } from '../../kit/classes';
import { CheckIcon, ChevronDownIcon } from './icons';
import { languageLabel } from './languageLabel';

export interface LanguageItem {
  id: string;
  label: string;
}

export interface CaptureLanguageSelectorDropdownProps {
  list: LanguageItem[];
  selectedId: string;
  onChange: (item: LanguageItem) => void;
}

/** One language list of the confirmation dialog: a button with the chosen name, and its list. */
export function CaptureLanguageSelectorDropdown({
  list,
  selectedId,
  onChange,
}: CaptureLanguageSelectorDropdownProps) {
  const { t } = useTranslation();
  const [listOpen, setListOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  // A press anywhere else closes the list, so opening one list closes the other.
  useEffect(() => {
    if (!listOpen) {
      return;
    }
    const onPress = (event: Event) => {
      if (!root.current?.contains(event.target as Node)) {
        setListOpen(false);
      }
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('touchstart', onPress);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('touchstart', onPress);
    };
  }, [listOpen]);

  return (
    <div ref={root} className="capture-dropdown">
      <button
        type="button"
        className="capture-dropdown__button"
        aria-expanded={listOpen}
        onClick={() => setListOpen((open) => !open)}
      >
        <span className="capture-dropdown__label">{languageLabel(t, selectedId)}</span>
        <ChevronDownIcon label="열기" className="capture-dropdown__chevron" />
      </button>
      {listOpen && (
        <ul className="capture-dropdown__list">
          {list.map((item, index) => {
            const selected = item.id === selectedId;
            return (
              // The site's lists may repeat an id.
              <li key={`${index}:${item.id}`}>
                <button
                  type="button"
                  className={cx(
                    'capture-dropdown__item',
                    selected && 'capture-dropdown__item--selected',
                  )}
                  aria-current={selected || undefined}
                  onClick={() => {
                    onChange(item);
                    setListOpen(false);
                  }}
                >
                  <span className="capture-dropdown__item-label">{item.label}</span>
                  {selected && <CheckIcon label="선택됨" className="capture-dropdown__check" />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
