export interface DevCloudPorts {
  auth: number;
  firestore: number;
  connector: number;
}

export interface DevCloud {
  projectId: string;
  ports: DevCloudPorts;
  origins: { auth: string; firestore: string; connector: string };
  stop(): Promise<void>;
}

export function launchDevCloud(options?: { projectId?: string }): Promise<DevCloud>;
