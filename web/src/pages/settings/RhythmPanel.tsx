import { useState, type FormEvent } from 'react';
import type { AccountWrites } from '../../app/accountWrites';
import type { ShellServices } from '../../app/shellServices';
import { userMessageFor } from '../../app/userMessage';
import type { AppState, Preferences } from '../../domain/records';
import {
  customReminderPhraseId,
  reminderMessage,
  reminderPhraseId,
  reminderPhrases,
  storedCustomReminder,
} from '../../domain/reminderText';
import { previewVoice } from '../../platform/voice';
import { AppButton } from '../../ui/AppButton';
import { customReminderLimit, preferencesToSave } from './preferencesChecks';

export const preferencesSavedText =
  'Preferences saved. Changing the interval starts a fresh countdown now; breaks keep it paused.';
export const previewUnavailableText = 'Voice preview is unavailable.';

// Made afresh by its owner when the stored preferences change, unless the user
// has edited it since (see useFormFollowingStore).
export interface RhythmPanelProps extends AccountWrites {
  appState: AppState;
  busy: boolean;
  /** Told of every change the user makes to the form. */
  onEdit: () => void;
  /** Names the round's move for the example reminder. */
  plannedExercise: ShellServices['plannedExercise'];
}

export function RhythmPanel({ appState, busy, onEdit, plannedExercise, repository, runBusy }: RhythmPanelProps) {
  const stored = appState.preferences;
  const [phrase, setPhrase] = useState(() => reminderPhraseId(stored));
  const [custom, setCustom] = useState(() => storedCustomReminder(stored));
  const [previewing, setPreviewing] = useState(false);
  const [previewError, setPreviewError] = useState('');

  const edited: Preferences = { ...stored, reminderPhrase: phrase, customReminder: custom };
  const example = reminderMessage(edited, plannedExercise(appState));
  const writing = phrase === customReminderPhraseId;
  const customBlank = writing && custom.trim() === '';

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    const next: Preferences = {
      ...edited,
      intervalMinutes: Number(form.get('interval') ?? ''),
      sound: form.get('sound') !== null,
      speakReminder: form.get('speak') !== null,
      onboarding: true,
    };
    void runBusy(() => repository.save({ collection: 'settings', value: preferencesToSave(next) }), preferencesSavedText);
  };

  // Outside runBusy: a preview writes nothing and must not block other actions.
  const preview = async () => {
    setPreviewing(true);
    setPreviewError('');
    try {
      await previewVoice(example.spoken);
    } catch (failure) {
      setPreviewError(userMessageFor(failure, previewUnavailableText));
    } finally {
      setPreviewing(false);
    }
  };

  return (
    <section className="panel">
      <h2>Your rhythm</h2>
      <form onSubmit={submit} onChange={onEdit}>
        <label>
          Remind me every{' '}
          <span className="input-suffix">
            <input name="interval" type="number" min="5" max="240" required defaultValue={stored.intervalMinutes} />
            <span>active minutes</span>
          </span>
        </label>
        <p className="small">
          Changing the interval restarts the current countdown from now. If you are on a break, it starts when you
          resume.
        </p>
        <label>
          Reminder phrase
          <select value={phrase} onChange={(event) => setPhrase(event.currentTarget.value)}>
            {reminderPhrases.map(({ id, text }) => (
              <option key={id} value={id}>
                {text}
              </option>
            ))}
            <option value={customReminderPhraseId}>Write my own…</option>
          </select>
        </label>
        {writing ? (
          <>
            <label>
              Your reminder text
              <textarea
                maxLength={customReminderLimit}
                required
                value={custom}
                onChange={(event) => setCustom(event.currentTarget.value)}
              />
            </label>
            <p className="small">
              {custom.length}/{customReminderLimit} characters. We add the exercise and amount automatically.
            </p>
          </>
        ) : null}
        <div className="reminder-preview">
          <span className="eyebrow">EXAMPLE REMINDER</span>
          <p>{example.title}</p>
          <p>{example.body}</p>
        </div>
        <div>
          <AppButton appearance="secondary" disabled={busy || previewing || customBlank} onClick={() => void preview()}>
            {previewing ? 'Playing…' : 'Preview voice'}
          </AppButton>
          {previewError ? (
            <p className="message error" role="alert">
              {previewError}
            </p>
          ) : null}
        </div>
        <label className="checkbox">
          <input name="sound" type="checkbox" defaultChecked={stored.sound === true} />
          Reminder sound
        </label>
        <label className="checkbox">
          <input name="speak" type="checkbox" defaultChecked={stored.speakReminder === true} />
          Read the phrase and exercise aloud
        </label>
        <p className="small">
          Speech replaces the chime when enabled. Turn Reminder sound off for silent notifications. Voice uses this
          device’s installed speech engine; volume and notification settings still apply.
        </p>
        <AppButton appearance="primary" type="submit" disabled={busy || customBlank}>
          Save preferences
        </AppButton>
      </form>
    </section>
  );
}
