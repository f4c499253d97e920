// A second device of the same account: the built page in headless Chromium,
// a plain browser without the desktop host. Its clock runs `leadMs` ahead of
// the real one, so its countdown reaches zero that much before the desktop's
// and the user can answer the round here before the desktop's reminder falls due.
// Usage: node browser_device.mjs '{"email":…,"password":…,"leadMs":…,"screenshot":…}'
// Prints one JSON line: {move, status, doneAt}: doneAt is the real time (epoch
// milliseconds) by which the answer was stored.
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('../../web/', import.meta.url));
const distDir = join(webDir, 'dist');
const { chromium } = createRequire(join(webDir, 'package.json'))('playwright-core');
const { email, password, leadMs, screenshot } = JSON.parse(process.argv[2]);

const contentTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

function serveDist() {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://page').pathname);
    const file = normalize(join(distDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(distDir) || !existsSync(file)) return void response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready(server)));
}

const server = await serveDist();
const profile = mkdtempSync(join(tmpdir(), 'kinetta-e2e-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
  viewport: { width: 1220, height: 880 },
  locale: 'en-NZ',
  timezoneId: process.env.TZ || undefined,
});
try {
  await context.clock.install({ time: Date.now() + leadMs });
  const page = await context.newPage();
  page.setDefaultTimeout(90_000);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.locator('.welcome-form .app-button[type=submit]:not([aria-disabled])').waitFor();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.locator('.welcome-form .app-button[type=submit]').click();
  await page.getByRole('navigation', { name: 'Main navigation' }).waitFor();

  await page.getByRole('button', { name: 'Use this device for reminders' }).click();
  await page.getByRole('status').getByText('Reminders moved to this device.').waitFor();

  const prompt = page.getByRole('region', { name: 'Time to move' });
  await prompt.waitFor();
  const move = await prompt.getByRole('heading', { level: 2 }).textContent();
  await prompt.getByRole('button', { name: 'Done' }).click();
  const status = page.getByRole('status');
  await status.waitFor();
  // The activity and the restarted countdown are stored once the status line shows.
  const doneAt = Date.now();
  const statusText = await status.textContent();
  if (screenshot) await page.screenshot({ path: screenshot });
  console.log(JSON.stringify({ move, status: statusText, doneAt }));
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
