// Loaded into a real browser page by the sign-in keeping test: signs up the
// way earlier versions of the page kept the user, with the library's default
// keeping (IndexedDB first), on the same app and project as the built page.
import { initializeApp } from 'firebase/app';
import { connectAuthEmulator, createUserWithEmailAndPassword, getAuth } from 'firebase/auth';
import { buildCloudSettings } from '../src/cloud/cloudSettings';

async function signUpAsBefore(email: string, password: string): Promise<string> {
  const settings = buildCloudSettings();
  const app = initializeApp({
    apiKey: settings.apiKey,
    authDomain: settings.authDomain,
    projectId: settings.projectId,
    appId: settings.appId,
  });
  const auth = getAuth(app);
  if (settings.emulators) connectAuthEmulator(auth, settings.emulators.authOrigin, { disableWarnings: true });
  const { user } = await createUserWithEmailAndPassword(auth, email, password);
  return user.uid;
}

declare global {
  interface Window {
    signUpAsBefore: typeof signUpAsBefore;
  }
}
window.signUpAsBefore = signUpAsBefore;
