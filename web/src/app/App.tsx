import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { dayKey, nextDateChangeAt, reminderDueAt, remainingActiveMs, restartCountdown, type DayAction } from '../domain/day';
import { dueStateChangesAt } from '../domain/dayChanges';
import { defaultAppState } from '../domain/defaults';
import type { Activity, ActivityStatus, AppState, Exercise } from '../domain/records';
import { ConsentPage } from '../pages/ConsentPage';
import { reminderErrorEvent } from '../reminders/reminderErrors';
import { WelcomePage, type WelcomeMode } from '../pages/WelcomePage';
import type { AccountUser, ImportPreview, Repository } from '../cloud/cloudContract';
import type { PageName, ShellPageProps } from './pageProps';
import { Shell } from './Shell';
import type { ShellServices } from './shellServices';
import { useNow } from './useNow';
import { userMessageFor } from './userMessage';

export const reminderFailurePrefix = 'Your change saved, but the reminder could not be scheduled: ';
export const resetSentText = 'If an account matches that email, a reset link is on its way.';

export function App({ services }: { services: ShellServices }) {
  const [user, setUser] = useState<AccountUser | null>(null);
  const [repository, setRepository] = useState<Repository | null>(null);
  const [appState, setAppState] = useState<AppState>(defaultAppState);
  const [page, setPage] = useState<PageName>('Today');
  const [busy, setBusy] = useState(false);
  const [errorText, setErrorText] = useState('');
  const [statusText, setStatusText] = useState('');
  const [authReady, setAuthReady] = useState(false);
  const [welcomeMode, setWelcomeMode] = useState<WelcomeMode>('login');
  const [dayAction, setDayAction] = useState<DayAction | null>(null);
  const [editingMove, setEditingMove] = useState<Exercise | null>(null);
  const [editingActivity, setEditingActivity] = useState<Activity | null>(null);
  const [importPreview, setImportPreview] = useState<ImportPreview | null>(null);
  const [promptMove, setPromptMove] = useState<Exercise | null>(null);
  const [activitySearch, setActivitySearch] = useState('');

  // Read and written at once, outside rendering.
  const busyGuard = useRef(false);
  const loadGeneration = useRef(0);
  const currentRepository = useRef<Repository | null>(null);
  currentRepository.current = repository;

  const { deviceId } = services;
  const { day, preferences } = appState;
  // The shell renders again by the clock only when the prompt turns due or
  // goes, or the date changes; the parts that show time keep their own clock.
  const now = useNow((at) => Math.min(dueStateChangesAt(day, deviceId, at) ?? Infinity, nextDateChangeAt(at, preferences.timezone)));
  const today = dayKey(now, preferences.timezone);
  const todaysActivities = useMemo(
    () => appState.activities.filter((activity) => dayKey(activity.at, preferences.timezone) === today),
    [appState.activities, preferences.timezone, today],
  );
  const todaysDone = useMemo(() => todaysActivities.filter((activity) => activity.status === 'done'), [todaysActivities]);
  const working = day?.status === 'working';
  const onBreak = day?.status === 'break';
  const holdsReminders = !day || day.status === 'ended' || day.reminderDevice === deviceId;
  const isDueNow =
    repository !== null &&
    working &&
    reminderDueAt(day, deviceId, now) !== null &&
    remainingActiveMs(day, now) === 0;
  // Named during render, so the tick on which the reminder falls due already shows its move.
  const shownPromptMove = isDueNow ? (promptMove ?? services.plannedExercise(appState) ?? null) : null;

  async function loadAppState(target: Repository | null = currentRepository.current, force = true): Promise<void> {
    if (!target) return;
    const generation = ++loadGeneration.current;
    const loaded = await target.load(force);
    if (loadGeneration.current === generation) setAppState(loaded);
  }

  async function runBusy(action: () => Promise<unknown>, successText = ''): Promise<void> {
    if (busyGuard.current) return;
    busyGuard.current = true;
    setBusy(true);
    setErrorText('');
    setStatusText('');
    const startedWith = repository;
    try {
      await action();
      // After a sign-out or a change of account the old cache must not come back.
      if (startedWith && currentRepository.current === startedWith) await loadAppState(startedWith, false);
      if (successText) setStatusText(successText);
    } catch (failure) {
      setErrorText(userMessageFor(failure));
    } finally {
      busyGuard.current = false;
      setBusy(false);
    }
  }

  async function refreshReminderState(): Promise<AppState> {
    const target = repository;
    if (!target) throw new Error('Sign in to check your day.');
    const fresh = await target.readReminderState();
    if (currentRepository.current !== target) throw new Error('The account changed.');
    setAppState((latest) => ({ ...latest, day: fresh.day, preferences: fresh.preferences }));
    return fresh;
  }

  async function completePrompt(status: ActivityStatus): Promise<void> {
    const move = shownPromptMove;
    if (!repository || !day || !move || !holdsReminders) return;
    const target = repository;
    const interval = preferences.intervalMinutes;
    await runBusy(
      async () => {
        const activity: Activity = {
          id: crypto.randomUUID(),
          exerciseId: move.id,
          name: move.name,
          amount: move.amount,
          unit: move.unit,
          at: new Date().toISOString(),
          status,
          note: '',
        };
        await target.complete(activity, restartCountdown(day, interval, Date.now()), day);
        setPromptMove(null);
      },
      status === 'done' ? 'Nice one. Movement logged.' : 'Skipped. Another nudge next time.',
    );
  }

  function newActivityDraft(): void {
    setEditingActivity({
      id: crypto.randomUUID(),
      exerciseId: null,
      name: '',
      amount: 5,
      unit: 'minutes',
      at: new Date().toISOString(),
      status: 'done',
      note: '',
    });
  }

  function newMoveDraft(): void {
    setEditingMove({
      id: crypto.randomUUID(),
      name: '',
      amount: 10,
      unit: 'reps',
      enabled: true,
      tip: '',
      category: 'Other',
      weight: 1,
    });
  }

  async function signOutAction(): Promise<void> {
    await runBusy(async () => {
      // Leaving the account matters more than the host reminder: sign out
      // even when cancelling fails, then report that failure.
      let cancelFailure: { failure: unknown } | null = null;
      try {
        await services.syncReminder(null);
      } catch (failure) {
        cancelFailure = { failure };
      }
      const cloud = await services.loadCloudModule();
      await cloud.logout();
      if (cancelFailure) throw cancelFailure.failure;
    });
  }

  async function submitWelcome(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    const mode = welcomeMode;
    await runBusy(
      async () => {
        const cloud = await services.loadCloudModule();
        const email = String(form.get('email') ?? '');
        const password = String(form.get('password') ?? '');
        if (mode === 'reset') {
          await cloud.resetPassword(email);
          setWelcomeMode('login');
        } else if (mode === 'register') {
          await cloud.register(email, password);
        } else {
          await cloud.login(email, password);
        }
      },
      mode === 'reset' ? resetSentText : '',
    );
  }

  async function googleSignIn(): Promise<void> {
    await runBusy(async () => {
      const cloud = await services.loadCloudModule();
      await cloud.loginGoogle();
    });
  }

  // 1. Auth: follow the sign-in state for the life of the page.
  useEffect(() => {
    let gone = false;
    let unsubscribe: (() => void) | undefined;
    services.loadCloudModule().then(
      (cloud) => {
        if (gone) return;
        unsubscribe = cloud.watchAuth((account) => {
          loadGeneration.current += 1;
          const next = account ? new cloud.CloudRepository(account.id) : null;
          currentRepository.current = next;
          setAppState(defaultAppState());
          // Nothing opened for one account may be written into the next.
          setDayAction(null);
          setEditingMove(null);
          setEditingActivity(null);
          setImportPreview(null);
          setPromptMove(null);
          setUser(account);
          setRepository(next);
          setAuthReady(true);
        });
      },
      (failure: unknown) => {
        if (gone) return;
        setErrorText(userMessageFor(failure));
        setAuthReady(true);
      },
    );
    return () => {
      gone = true;
      unsubscribe?.();
    };
  }, [services]);

  // 2. Load: the whole state at sign-in, at every page change and whenever the
  // window comes back while no action runs.
  useEffect(() => {
    if (!repository) return;
    const showFailure = (failure: unknown) => setErrorText(userMessageFor(failure));
    const reload = () => {
      if (document.visibilityState === 'visible' && !busyGuard.current) {
        loadAppState(repository, true).catch(showFailure);
      }
    };
    loadAppState(repository, true).catch(showFailure);
    document.addEventListener('visibilitychange', reload);
    window.addEventListener('focus', reload);
    return () => {
      loadGeneration.current += 1;
      document.removeEventListener('visibilitychange', reload);
      window.removeEventListener('focus', reload);
    };
  }, [repository, page]);

  // 3. Reminder: keep this device's reminder in step with the state.
  useEffect(() => {
    services
      .syncReminder(repository ? appState : null, refreshReminderState)
      .catch((failure: unknown) => setErrorText(reminderFailurePrefix + userMessageFor(failure)));
  }, [repository, appState.day, appState.preferences, appState.exercises, appState.activities, appState.selection]);

  // 4. Prompt: hold the move named while the reminder is due.
  useEffect(() => {
    if (isDueNow) {
      if (!promptMove) setPromptMove(services.plannedExercise(appState) ?? null);
    } else if (promptMove) {
      setPromptMove(null);
    }
  }, [isDueNow, appState.exercises, appState.activities, promptMove]);

  // 5. Reminder failures that no action waits for.
  useEffect(() => {
    const showReminderError = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      setErrorText(typeof detail === 'string' ? detail : String(detail ?? ''));
    };
    window.addEventListener(reminderErrorEvent, showReminderError);
    return () => window.removeEventListener(reminderErrorEvent, showReminderError);
  }, []);

  const dismissError = () => setErrorText('');

  if (!repository || !user) {
    return (
      <WelcomePage
        mode={welcomeMode}
        onModeChange={setWelcomeMode}
        busy={busy}
        authReady={authReady}
        errorText={errorText}
        statusText={statusText}
        onDismissError={dismissError}
        onSubmit={(event) => void submitWelcome(event)}
        onGoogle={() => void googleSignIn()}
      />
    );
  }

  if (services.connectRequestId) {
    return <ConsentPage email={user.email} requestId={services.connectRequestId} />;
  }

  const pageProps: ShellPageProps = {
    user,
    repository,
    appState,
    busy,
    errorText,
    deviceId,
    todaysActivities,
    todaysDone,
    working,
    onBreak,
    holdsReminders,
    isDueNow,
    promptMove: shownPromptMove,
    setPromptMove,
    dayAction,
    setDayAction,
    editingMove,
    setEditingMove,
    editingActivity,
    setEditingActivity,
    importPreview,
    setImportPreview,
    activitySearch,
    setActivitySearch,
    setPage,
    runBusy,
    loadAppState,
    refreshReminderState,
    completePrompt,
    newActivityDraft,
    newMoveDraft,
    signOutAction,
  };

  return <Shell page={page} statusText={statusText} onDismissError={dismissError} pageProps={pageProps} />;
}
