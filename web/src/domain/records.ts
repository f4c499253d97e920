// The page's plain records, stored in the cloud in exactly this shape.

export type ExerciseCategory =
  | 'Push'
  | 'Pull'
  | 'Squat'
  | 'Hinge'
  | 'Lunge / single leg'
  | 'Core'
  | 'Full body / conditioning'
  | 'Mobility'
  | 'Other';

export interface Exercise {
  id: string;
  name: string;
  amount: number;
  unit: string;
  enabled: boolean;
  tip: string;
  category?: string;
  weight?: number;
  sourceKey?: string;
}

export type ActivityStatus = 'done' | 'skipped';

export interface Activity {
  id: string;
  exerciseId: string | null;
  name: string;
  amount: number;
  unit: string;
  at: string;
  status: ActivityStatus;
  note: string;
  sourceKey?: string;
}

export type DayStatus = 'working' | 'break' | 'ended';

export interface DayPeriod {
  start: string;
  end: string | null;
}

export interface Day {
  id: string;
  status: DayStatus;
  periods: DayPeriod[];
  changedAt: string;
  nextDueActiveMs: number;
  reminderDevice: string;
}

export interface Preferences {
  intervalMinutes: number;
  tone: string;
  sound: boolean;
  timezone: string;
  onboarding: boolean;
  reminderPhrase?: string | null;
  customReminder?: string;
  speakReminder?: boolean;
}

export type SelectionMode = 'random' | 'ordered';

export interface ExerciseSelection {
  mode: SelectionMode;
  order: string[];
}

export interface AppState {
  exercises: Exercise[];
  activities: Activity[];
  day: Day | null;
  preferences: Preferences;
  selection: ExerciseSelection;
}

export interface ReminderPhrase {
  id: string;
  text: string;
}

export interface ReminderMessage {
  title: string;
  body: string;
  spoken: string;
}
