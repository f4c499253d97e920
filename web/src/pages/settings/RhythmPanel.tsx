import { useState, type FormEvent } from 'react';
import type { AccountWrites } from '../../app/accountWrites';
import type { ShellServices } from '../../app/shellServices';
import { useFieldEdits } from '../../app/useFieldEdits';
import { userMessageFor } from '../../app/userMessage';
import { changedFields, editedRecord } from '../../domain/fieldEdits';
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
import { customReminderLimit, preferencesToSave } from '../../domain/preferencesChecks';
import { NotSavedNote } from '../../ui/NotSavedNote';

export const preferencesSavedText =
  'Preferences saved. Changing the interval starts a fresh countdown now; breaks keep it paused.';
export const previewUnavailableText = 'Voice preview is unavailable.';

/** The form's fields, named after the preferences they stand for. */
function rhythmFields(preferences: Preferences) {
  return {
    intervalMinutes: String(preferences.intervalMinutes),
    reminderPhrase: reminderPhraseId(preferences),
    customReminder: storedCustomReminder(preferences),
    sound: preferences.sound === true,
    speakReminder: preferences.speakReminder === true,
  };
}

const storedForm = (key: string, value: unknown) => (key === 'intervalMinutes' ? Number(value) : value);

export interface RhythmPanelProps extends AccountWrites {
  appState: AppState;
  busy: boolean;
  /** Names the round's move for the example reminder. */
  plannedExercise: ShellServices['plannedExercise'];
}

// Each field shows the stored preference until the user changes it (see
// useFieldEdits); a save writes only the changed ones.
export function RhythmPanel({ appState, busy, plannedExercise, repository, runBusy }: RhythmPanelProps) {
  const stored = appState.preferences;
  const fields = useFieldEdits(stored, rhythmFields, busy);
  const { intervalMinutes: interval, reminderPhrase: phrase, customReminder: custom, sound, speakReminder: speak } = fields.shown;
  const [previewing, setPreviewing] = useState(false);
  const [previewError, setPreviewError] = useState('');

  const example = reminderMessage({ ...stored, reminderPhrase: phrase, customReminder: custom }, plannedExercise(appState));
  const writing = phrase === customReminderPhraseId;
  const customBlank = writing && custom.trim() === '';

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    // Saving the form also marks the set-up as seen.
    const edits = [...fields.edits(storedForm), { key: 'onboarding' as const, value: true, from: stored }];
    const { base, value } = editedRecord(stored, edits);
    void runBusy(() => {
      const checked = preferencesToSave(value);
      const sent: Record<string, unknown> = { ...value };
      for (const key of changedFields(base, value)) sent[key] = checked[key];
      return repository.save({ collection: 'settings', value: sent as unknown as Preferences, base });
    }, preferencesSavedText);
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
      <form onSubmit={submit}>
        <label>
          Remind me every{' '}
          <span className="input-suffix">
            <input
              name="interval"
              type="number"
              min="5"
              max="240"
              required
              value={interval}
              onChange={(event) => fields.change('intervalMinutes', event.currentTarget.value)}
            />
            <span>active minutes</span>
          </span>
        </label>
        <p className="small">
          Changing the interval restarts the current countdown from now. If you are on a break, it starts when you
          resume.
        </p>
        <label>
          Reminder phrase
          <select value={phrase} onChange={(event) => fields.change('reminderPhrase', event.currentTarget.value)}>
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
                onChange={(event) => fields.change('customReminder', event.currentTarget.value)}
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
          <input
            name="sound"
            type="checkbox"
            checked={sound}
            onChange={(event) => fields.change('sound', event.currentTarget.checked)}
          />
          Reminder sound
        </label>
        <label className="checkbox">
          <input
            name="speak"
            type="checkbox"
            checked={speak}
            onChange={(event) => fields.change('speakReminder', event.currentTarget.checked)}
          />
          Read the phrase and exercise aloud
        </label>
        <p className="small">
          Speech replaces the chime when enabled. Turn Reminder sound off for silent notifications. Voice uses this
          device’s installed speech engine; volume and notification settings still apply.
        </p>
        <div className="actions">
          <AppButton appearance="primary" type="submit" disabled={busy || customBlank}>
            Save preferences
          </AppButton>
          <NotSavedNote shown={fields.notSaved} />
        </div>
      </form>
    </section>
  );
}
