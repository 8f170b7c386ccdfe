import { memo, useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { APP_STORAGE } from '../../constants';
import { Button, IconButton, Switch, Tooltip } from '../../kit';
import { PauseIcon, StopRecordingIcon } from '../../kit/icons/filled';
import { CloseIcon, InfoIcon, MicIcon, NewWindowIcon, SettingIcon } from '../../kit/icons/outline';
import { sendLogClick } from '../../platform/commands';
import { dragRegion } from '../../platform/dragRegion';
import { fromNative, fromSiteInMain } from '../../platform/eventSources';
import {
  hideRealtimeTranslator,
  openStore,
  readStoreSetting,
  readStoreText,
  realtimeTranslatorHistory,
  RT_EVENT,
  sendSessionCommand,
  settingsOpen,
  showMain,
} from '../../platform/realtimeTranslator';
import { useShellEvent } from '../../platform/useShellEvent';
import { invokePlugin } from '../../shell';
import { LogoWithText } from '../../widgets/LogoWithText';
import { Toast } from '../../widgets/Toast';
import { AudioEqualizer } from './AudioEqualizer';
import type { GradientColors } from './equalizer';
import { LanguageChoiceProvider } from './languageChoice';
import { RealtimeTranslatorLanguageSelector } from './LanguageSelector';
import { layoutStyle } from './layout';
import {
  addSegment,
  applyError,
  applyInitData,
  applyStatus,
  errorHandling,
  errorHeld,
  hoverApplies,
  INITIAL_SESSION,
  isTranslating,
  NO_AUDIO,
  viewReset,
  withMessage,
  type InitData,
  type MessageKind,
  type SessionState,
  type SubtitleLine as Line,
} from './session';
import { Slider } from './Slider';
import { useDebouncedWrite } from './useDebouncedWrite';
import './realtime-translator.css';

const BAR_COLORS: GradientColors = {
  light: { start: '#0065FD', end: '#00ADFF' },
  dark: { start: '#0065FD', end: '#00ADFF' },
};

/** The opacity is kept once the slider has rested this long. */
export const OPACITY_WRITE_DELAY_MS = 400;

type MessageAction = 'viewRecording' | 'history' | 'exit';

const MESSAGES: Record<
  MessageKind,
  { text: string; align: 'left' | 'center'; duration?: number; button?: [string, MessageAction] }
> = {
  ended: {
    text: 'desktop.DESKTOP_VOICE_TRANS_END',
    align: 'left',
    duration: 0,
    button: ['desktop.DESKTOP_VOICE_VIEW', 'viewRecording'],
  },
  failed: {
    text: 'desktop.DESKTOP_VOICE_END_FAILED',
    align: 'left',
    duration: 0,
    button: ['desktop.DESKTOP_MOVE', 'history'],
  },
  elsewhere: {
    text: 'desktop.DESKTOP_VOICE_ONGOING',
    align: 'left',
    duration: 0,
    button: ['desktop.DESKTOP_VOICE_EXIT', 'exit'],
  },
  changed: { text: 'desktop.DESKTOP_VOICE_LANG_CHANGED', align: 'center' },
  pauseFirst: { text: 'desktop.DESKTOP_VOICE_LANG_CHANGE', align: 'center', duration: 3000 },
};

const COMMAND_CLICKS = { pause: 'sbtm.contpause', resume: 'sbtm.contrcd', stop: 'sbtm.contstop' };

type SessionCommand = keyof typeof COMMAND_CLICKS;

const quiet = (run: Promise<unknown>) => void run.catch(() => {});

const asText = (value: unknown): string | undefined =>
  typeof value === 'string' ? value : undefined;

/** Only the subtitle window shows through: its page keeps the body and the frame clear. */
function useTransparentWindow() {
  useEffect(() => {
    const root = document.documentElement;
    root.classList.add('transparent-window');
    return () => root.classList.remove('transparent-window');
  }, []);
}

/** One line of the list; a line that did not change is not rendered again. */
const SubtitleLine = memo(function SubtitleLine({
  item,
  viewType,
  marker,
  last,
}: {
  item: Line;
  viewType: string;
  marker: string;
  last: boolean;
}) {
  return (
    <li className={last ? 'subtitle-item last' : 'subtitle-item'}>
      {viewType === 'all' && (
        <p className="source-line">
          {item.recognized}
          {marker}
        </p>
      )}
      <p className="translation-line">
        {item.translated}
        {marker}
      </p>
    </li>
  );
});

function SubtitleLines({
  subtitles,
  viewType,
  translating,
}: {
  subtitles: readonly Line[];
  viewType: string;
  translating: boolean;
}) {
  return (
    <ul className="subtitle-lines">
      {subtitles.map((item, i) => (
        <SubtitleLine
          key={item.id}
          item={item}
          viewType={viewType}
          marker={translating && !item.isSegmented ? '...' : ''}
          last={i === subtitles.length - 1}
        />
      ))}
    </ul>
  );
}

export function RealtimeTranslator() {
  const { t } = useTranslation();
  const [state, setState] = useState<SessionState>(INITIAL_SESSION);
  const [viewType, setViewType] = useState('all');
  const [textSize, setTextSize] = useState('md');
  const [level, setLevel] = useState(100);
  const [pending, setPending] = useState(false);
  const [panelPressed, setPanelPressed] = useState(false);
  const [glossaryHint, setGlossaryHint] = useState(false);
  const pendingRef = useRef(false);
  const latest = useRef(state);
  latest.current = state;
  const list = useRef<HTMLDivElement>(null);
  const writeLevel = useDebouncedWrite(
    APP_STORAGE.REALTIME_TRANSLATOR_TRANSPARENT_LEVEL,
    OPACITY_WRITE_DELAY_MS,
  );

  useTransparentWindow();

  useEffect(() => {
    void (async () => {
      const store = await openStore();
      const view = await readStoreText(store, APP_STORAGE.REALTIME_TRANSLATOR_VIEW_TYPE);
      if (view !== undefined) setViewType(view);
      const size = await readStoreText(store, APP_STORAGE.REALTIME_TRANSLATOR_TEXT_SIZE);
      if (size !== undefined) setTextSize(size);
      const stored = await readStoreSetting(
        store,
        APP_STORAGE.REALTIME_TRANSLATOR_TRANSPARENT_LEVEL,
      );
      const opacity = Number(stored);
      if (stored !== undefined && Number.isFinite(opacity)) setLevel(opacity);
    })().catch(() => {});
  }, []);

  // The window can be resized only while its controls show.
  useEffect(() => {
    quiet(invokePlugin('window', 'set_resizable', { value: state.controlsShown }));
  }, [state.controlsShown]);

  // The newest line stays in sight: after each change of the list, and whenever the lines
  // reflow (another text size, a resized window, the font arriving).
  const followNewest = useCallback(() => {
    const box = list.current;
    if (box && box.scrollHeight > box.clientHeight) {
      box.scrollTo?.({ top: box.scrollHeight, behavior: 'smooth' });
    }
  }, []);
  useEffect(() => {
    if (state.subtitles.length > 0) followNewest();
  }, [state.subtitles, followNewest]);
  const errorShown = errorHeld(state.error);
  useEffect(() => {
    const box = list.current;
    const lines = box?.firstElementChild;
    if (!box || !lines) return;
    const watch = new ResizeObserver(followNewest);
    watch.observe(box);
    watch.observe(lines);
    return () => watch.disconnect();
  }, [errorShown, followNewest]);

  // Sender: native code (show_realtime_translator), addressed to this window.
  useShellEvent<Partial<InitData> | null>(
    RT_EVENT.INIT_DATA,
    (data) => setState((s) => applyInitData(s, data)),
    fromNative,
  );

  // Senders of the session events below: the hosted site in main.
  useShellEvent<{ status?: unknown } | null>(
    RT_EVENT.STATUS_CHANGED,
    (data) => setState((s) => applyStatus(s, data?.status)),
    fromSiteInMain,
  );
  useShellEvent<Record<string, unknown> | null>(
    RT_EVENT.CONFIG_CHANGED,
    (data) =>
      setState((s) => ({
        ...s,
        source: asText(data?.sourceLanguage) ?? s.source,
        target: asText(data?.targetLanguage) ?? s.target,
        glossaryOn: data?.glossaryOn === true,
      })),
    fromSiteInMain,
  );
  useShellEvent<{ recognized?: unknown } | null>(
    RT_EVENT.RECOGNIZED,
    (data) => setState((s) => ({ ...s, subtitles: addSegment(s.subtitles, data?.recognized) })),
    fromSiteInMain,
  );
  useShellEvent<{ audioData?: unknown } | null>(
    RT_EVENT.AUDIO_DATA,
    (data) => {
      const values = Array.isArray(data?.audioData)
        ? data.audioData.filter((v): v is number => typeof v === 'number')
        : NO_AUDIO;
      setState((s) => ({ ...s, audio: values }));
    },
    fromSiteInMain,
  );
  useShellEvent<{ displayTime?: unknown } | null>(
    RT_EVENT.DISPLAY_TIME,
    (data) => {
      const text = asText(data?.displayTime);
      // The site sends the same time several times a second: an unchanged text renders nothing.
      if (text !== undefined) setState((s) => (s.elapsed === text ? s : { ...s, elapsed: text }));
    },
    fromSiteInMain,
  );
  useShellEvent<{ error?: unknown } | null>(
    RT_EVENT.ERROR,
    (data) => {
      const value = data?.error;
      setState((s) => applyError(s, value));
      const handling = errorHandling(value);
      if (handling === 'elsewhere') quiet(sendLogClick('sbtm.inprogresserror'));
      if (handling === 'temporary') quiet(sendLogClick('sbtm.temperror'));
    },
    fromSiteInMain,
  );

  // Senders of the rest: native code (the settings relay, the hover polling, the shell).
  useShellEvent<{ viewType?: unknown; textSize?: unknown } | null>(
    RT_EVENT.SETTINGS_SELECT,
    (data) => {
      const view = asText(data?.viewType);
      const size = asText(data?.textSize);
      if (view !== undefined) setViewType(view);
      if (size !== undefined) setTextSize(size);
    },
    fromNative,
  );
  useShellEvent<unknown>(
    RT_EVENT.MOUSE_LEAVE,
    () => {
      if (hoverApplies(state.status, panelPressed)) {
        setState((s) => ({ ...s, controlsShown: false }));
        setGlossaryHint(false);
      }
    },
    fromNative,
  );
  useShellEvent<unknown>(
    RT_EVENT.MOUSE_ENTER,
    () => {
      if (hoverApplies(state.status, panelPressed)) {
        setState((s) => ({ ...s, controlsShown: true }));
      }
    },
    fromNative,
  );
  useShellEvent<unknown>(RT_EVENT.WINDOW_MOVED, () => setPanelPressed(false), fromNative);

  // Stable, like the handlers below: the controls are rendered again only when what they show
  // changes, not on each audio level or clock update.
  const runCommand = useCallback((command: SessionCommand) => {
    pendingRef.current = true;
    setPending(true);
    quiet(
      (async () => {
        try {
          await sendSessionCommand({ command });
          quiet(sendLogClick(COMMAND_CLICKS[command]));
        } finally {
          // A failed broadcast leaves the buttons usable, so the user can try again.
          pendingRef.current = false;
          setPending(false);
        }
      })(),
    );
  }, []);

  const press = useCallback(
    (command: SessionCommand) => () => {
      if (!pendingRef.current) runCommand(command);
    },
    [runCommand],
  );

  const close = useCallback(() => {
    quiet(hideRealtimeTranslator(isTranslating(latest.current.status)));
    setState(viewReset);
  }, []);

  function viewRecording() {
    quiet(realtimeTranslatorHistory());
    quiet(hideRealtimeTranslator(false));
    quiet(sendLogClick('sbtm.rst'));
    setState(viewReset);
  }

  function exit() {
    runCommand('stop');
    setState((s) => viewReset({ ...s, status: 'idle' }));
  }

  const MESSAGE_ACTIONS: Record<MessageAction, () => void> = {
    viewRecording,
    history: () => quiet(realtimeTranslatorHistory()),
    exit,
  };

  // Stable, so a choice reported after the selector was taken down still lands here.
  const changeLanguages = useCallback((source: string, target: string) => {
    const glossaryOn = latest.current.glossaryOn;
    setState((s) => withMessage({ ...s, source, target }, 'changed'));
    quiet(
      sendSessionCommand({
        command: 'changed-languages',
        options: { sourceLanguage: source, targetLanguage: target, glossaryOn },
      }),
    );
  }, []);

  const setOpacity = useCallback(
    (value: number) => {
      setLevel(value);
      writeLevel(value);
    },
    [writeLevel],
  );

  const { status, controlsShown, subtitles, message } = state;
  // Audio levels and the clock change the state many times a second; the lines render again
  // only when they, the view type or the status change.
  const lines = useMemo(
    () => (
      <SubtitleLines
        subtitles={subtitles}
        viewType={viewType}
        translating={status === 'translating'}
      />
    ),
    [subtitles, viewType, status],
  );
  const live = isTranslating(status);
  const { languageSet, source, target, glossaryOn } = state;
  const header = useMemo(
    () =>
      controlsShown && (
        <>
          <div className="header-left">
            <LogoWithText />
            <span className="divider" />
            <div
              className="language-selector-box"
              onClick={() => {
                if (latest.current.status !== 'paused') {
                  setState((s) => withMessage(s, 'pauseFirst'));
                }
              }}
            >
              <RealtimeTranslatorLanguageSelector
                supportedLanguageSet={languageSet}
                initialSourceLanguageId="en"
                initialTargetLanguageId="ko"
                selectedSourceLanguageId={source}
                selectedTargetLanguageId={target}
                disabled={status !== 'paused'}
                onLanguageChange={changeLanguages}
              />
            </div>
          </div>
          <div className="header-right">
            <Tooltip
              label={t('desktop.DESKTOP_VOICE_NOT_CHANGE')}
              placement="bottom-right"
              controlled
              on={glossaryHint}
              onTooltipToggle={(open) => {
                if (!open) setGlossaryHint(false);
              }}
            >
              <Switch
                labelText={t('common.GLOSSARY')}
                name="useGlossary"
                checked={glossaryOn}
                iconName="GlossaryIcon"
                disabled
                readonly={false}
                onClick={() => setGlossaryHint(true)}
              />
            </Tooltip>
            <IconButton
              Icon={CloseIcon}
              size="ml"
              className="icon"
              aria-label="close"
              onClick={close}
            />
          </div>
        </>
      ),
    [
      controlsShown,
      languageSet,
      source,
      target,
      glossaryOn,
      status,
      glossaryHint,
      t,
      changeLanguages,
      close,
    ],
  );
  const toggle = status === 'paused' ? 'resume' : 'pause';
  const mediaControls = useMemo(
    () => (
      <div className="media-controls">
        <Button
          key={toggle}
          variant="outlined"
          size="sm"
          Icon={toggle === 'resume' ? MicIcon : PauseIcon}
          iconOnly
          aria-label={toggle}
          disabled={pending}
          onClick={press(toggle)}
        />
        <Button
          variant="filled"
          size="sm"
          tone="invariantLight"
          Icon={StopRecordingIcon}
          iconOnly
          aria-label="stop"
          disabled={pending}
          onClick={press('stop')}
        />
      </div>
    ),
    [toggle, pending, press],
  );
  const footerRight = useMemo(
    () => (
      <div className="footer-right">
        <Slider min={30} max={100} suffix="%" value={level} onChange={setOpacity} />
        <IconButton
          Icon={SettingIcon}
          size="ml"
          className="icon"
          aria-label="settings"
          onClick={() => quiet(settingsOpen())}
        />
      </div>
    ),
    [level, setOpacity],
  );
  const shownMessage = message && MESSAGES[message.kind];
  const rootStyle = {
    ...layoutStyle(controlsShown),
    '--audio-translator-transparency': `${100 - level}%`,
  } as CSSProperties;

  return (
    <LanguageChoiceProvider>
      <section
        className={controlsShown ? 'realtime-translator on' : 'realtime-translator'}
        style={rootStyle}
        aria-label="RealtimeTranslator"
        data-page="RealtimeTranslator"
      >
        <div className="spacer-top" />
        <div className="middle-row">
          <div
            className="inner"
            onMouseDown={() => setPanelPressed(true)}
            onMouseLeave={() => setPanelPressed(false)}
          >
            <header className="header" {...dragRegion}>
              {header}
            </header>
            <div className="content" {...dragRegion}>
              {errorShown ? (
                <p className="temporary-error">
                  <InfoIcon customSize={12} />
                  {`${t('desktop.DESKTOP_ERROR_TEMPORARY')} ${t('desktop.DESKTOP_ERROR_TEMPORARY_RETRY')}`}
                </p>
              ) : (
                <div ref={list} className={`subtitle-list text-size-${textSize}`}>
                  {lines}
                </div>
              )}
              {shownMessage && message && (
                <Toast
                  key={message.seq}
                  show
                  align="bottom-center"
                  text={t(shownMessage.text)}
                  textAlign={shownMessage.align}
                  duration={shownMessage.duration}
                  minWidth={400}
                  showCloseButton={false}
                  button={
                    shownMessage.button && {
                      text: t(shownMessage.button[0]),
                      onClick: MESSAGE_ACTIONS[shownMessage.button[1]],
                    }
                  }
                  onClose={() => setState((s) => ({ ...s, message: null }))}
                />
              )}
            </div>
            <footer className="footer" {...dragRegion}>
              {controlsShown && (
                <>
                  <div className="footer-left">
                    {live ? (
                      <>
                        <div className="audio-equalizer-container">
                          <AudioEqualizer
                            audioData={state.audio}
                            barCount={5}
                            barWidth={2.14}
                            minSpacing={2.14}
                            gradientColors={BAR_COLORS}
                          />
                        </div>
                        <span className="elapsed-time">{state.elapsed}</span>
                        {mediaControls}
                      </>
                    ) : (
                      <IconButton
                        Icon={NewWindowIcon}
                        size="ml"
                        className="icon"
                        aria-label="open main window"
                        disabled={status !== 'stopped'}
                        onClick={() => quiet(showMain())}
                      />
                    )}
                  </div>
                  {footerRight}
                </>
              )}
            </footer>
          </div>
        </div>
        <div className="spacer-bottom" />
      </section>
    </LanguageChoiceProvider>
  );
}
