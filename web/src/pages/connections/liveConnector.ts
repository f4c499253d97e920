import { buildCloudSettings } from '../../cloud/cloudSettings';
import { loadCloudModule } from '../../cloud/loadCloudModule';
import type { ConnectorAccess } from './connectionService';

/** The connector service this build is configured for, reached as the signed-in account. */
export const liveConnector: ConnectorAccess = {
  serviceBaseUrl: () => buildCloudSettings().connectorOrigin,
  token: async () => (await loadCloudModule()).accountToken(),
};
