// The cloud project this build talks to. The committed configuration names the
// local demo project; a production build supplies its project's web
// configuration through the build environment.

export interface EmulatorAddresses {
  /** Origin of the identity emulator, e.g. http://127.0.0.1:9099. */
  authOrigin: string;
  firestoreHost: string;
  firestorePort: number;
}

export interface CloudSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  appId: string;
  connectorOrigin: string;
  /** Set for a demo project: it lives only on the local emulators. */
  emulators: EmulatorAddresses | null;
}

type BuildEnvironment = Readonly<Record<string, unknown>>;

function chosen(override: unknown, committed: string): string {
  return typeof override === 'string' && override !== '' ? override : committed;
}

export function isDemoProject(projectId: string): boolean {
  return projectId.startsWith('demo-');
}

/** The build's cloud settings: the application configuration, with the build environment's values winning. */
export function buildCloudSettings(
  committed: typeof __KNT_APP_CONFIG__.cloud = __KNT_APP_CONFIG__.cloud,
  env: BuildEnvironment = import.meta.env,
): CloudSettings {
  const projectId = chosen(env.VITE_FIREBASE_PROJECT_ID, committed.projectId);
  const { host, authPort, firestorePort } = committed.emulators;
  return {
    apiKey: chosen(env.VITE_FIREBASE_API_KEY, committed.apiKey),
    authDomain: chosen(env.VITE_FIREBASE_AUTH_DOMAIN, committed.authDomain),
    projectId,
    appId: chosen(env.VITE_FIREBASE_APP_ID, committed.appId),
    connectorOrigin: chosen(env.VITE_CONNECTOR_ORIGIN, committed.connectorOrigin),
    emulators: isDemoProject(projectId)
      ? { authOrigin: `http://${host}:${authPort}`, firestoreHost: host, firestorePort }
      : null,
  };
}
