import type { FormEvent } from 'react';
import { MessageLines } from '../app/MessageLines';
import logo from '../assets/kinetta.svg';
import { desktopPlatform } from '../platform/desktopPlatform';
import { AppButton } from '../ui/AppButton';
import { ArrowRightIcon, ArrowUpRightIcon } from '../ui/icons';
import { GoogleMark } from './GoogleMark';

export type WelcomeMode = 'login' | 'register' | 'reset';

const headings: Record<WelcomeMode, string> = {
  login: 'Hello, you.',
  register: 'Make yourself at home.',
  reset: 'Let’s get you back in.',
};

const submitLabels: Record<WelcomeMode, string> = {
  login: 'Sign in',
  register: 'Create account',
  reset: 'Send reset link',
};

export interface WelcomePageProps {
  mode: WelcomeMode;
  onModeChange: (mode: WelcomeMode) => void;
  busy: boolean;
  /** False until the first sign-in state has arrived. */
  authReady: boolean;
  errorText: string;
  statusText: string;
  onDismissError: () => void;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  onGoogle: () => void;
}

export function WelcomePage({
  mode,
  onModeChange,
  busy,
  authReady,
  errorText,
  statusText,
  onDismissError,
  onSubmit,
  onGoogle,
}: WelcomePageProps) {
  const blocked = busy || !authReady;
  const withPassword = mode !== 'reset';
  return (
    <main className="welcome">
      <div className="welcome-copy">
        <img src={logo} width={76} height={76} alt="" />
        <span className="eyebrow">KINETTA</span>
        <h1>
          Your chair{' '}
          <br />
          can wait.
        </h1>
        <p>
          A little movement, throughout your day.
          <br />
          Start when you start. Rest when you rest.
        </p>
        <div className="welcome-pills">
          <span>{desktopPlatform}</span>
          <span>iPhone</span>
          <span>Android</span>
          <span>Web</span>
        </div>
      </div>
      <section className="welcome-form">
        <span className="eyebrow">A GOOD PLACE TO START</span>
        <h2>{headings[mode]}</h2>
        <MessageLines errorText={errorText} statusText={statusText} onDismissError={onDismissError} />
        <form onSubmit={onSubmit}>
          {withPassword ? (
            <>
              <button type="button" className="google-sign-in" disabled={blocked} onClick={onGoogle}>
                <GoogleMark />
                Continue with Google
              </button>
              <div className="auth-divider">or use email</div>
            </>
          ) : null}
          <label>
            Email
            <input type="email" name="email" autoComplete="email" required />
          </label>
          {withPassword ? (
            <label>
              Password
              <input
                type="password"
                name="password"
                minLength={8}
                required
                autoComplete={mode === 'register' ? 'new-password' : 'current-password'}
              />
            </label>
          ) : null}
          <AppButton appearance="primary" type="submit" disabled={blocked}>
            {submitLabels[mode]}
            <ArrowRightIcon />
          </AppButton>
          <div className="auth-links">
            {mode === 'login' ? (
              <>
                <button type="button" onClick={() => onModeChange('register')}>
                  Create an account
                </button>
                <button type="button" onClick={() => onModeChange('reset')}>
                  Forgot password?
                </button>
              </>
            ) : (
              <button type="button" onClick={() => onModeChange('login')}>
                Back to sign in
              </button>
            )}
          </div>
        </form>
        <p className="welcome-note">
          <ArrowUpRightIcon size={24} />
          <span>
            Coming from Slatebook?
            <br />
            <b>Bring your exercise list and history with you.</b>
          </span>
        </p>
      </section>
    </main>
  );
}
