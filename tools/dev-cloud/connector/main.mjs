import { parseArgs } from 'node:util';
import { loopbackHost } from '../lib/settings.mjs';
import { createConnectorServer } from './server.mjs';

const { values } = parseArgs({
  options: {
    port: { type: 'string' },
    'auth-origin': { type: 'string' },
    'state-file': { type: 'string' },
  },
});

const server = createConnectorServer({ authOrigin: values['auth-origin'], stateFile: values['state-file'] });
server.listen(Number(values.port), loopbackHost);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  });
