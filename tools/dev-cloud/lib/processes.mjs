import { spawn } from 'node:child_process';
import { closeSync, existsSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const readyTimeoutMs = 60_000;
const exitTimeoutMs = 20_000;

export function logPath(stateDir, name) {
  return join(stateDir, `${name}.log`);
}

function pidPath(stateDir, name) {
  return join(stateDir, `${name}.pid`);
}

/**
 * Starts one service with its output in `<state>/<name>.log`. A detached service
 * outlives this process (the `start` command); an attached one is a child of it.
 */
export function spawnService(stateDir, service, { detached }) {
  const log = openSync(logPath(stateDir, service.name), 'a');
  try {
    const child = spawn(service.command, service.args, {
      cwd: service.cwd ?? stateDir,
      env: { ...process.env, ...service.env },
      stdio: ['ignore', log, log],
      detached,
    });
    child.on('error', () => {});
    if (detached) child.unref();
    if (child.pid === undefined) throw new Error(`Could not start ${service.name}: ${service.command} was not found.`);
    writeFileSync(pidPath(stateDir, service.name), `${child.pid}\n`);
    return child;
  } finally {
    closeSync(log);
  }
}

/**
 * Reads a pid file, and keeps the pid only while that process is still ours:
 * every service carries the state directory in its command line, so a reused pid
 * of some other program is never signalled.
 */
export function runningPid(stateDir, name) {
  const file = pidPath(stateDir, name);
  if (!existsSync(file)) return null;
  const pid = Number(readFileSync(file, 'utf8').trim());
  if (!Number.isInteger(pid) || pid <= 0) return null;
  try {
    const commandLine = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    return commandLine.includes(stateDir) ? pid : null;
  } catch {
    return null;
  }
}

export function forgetPid(stateDir, name) {
  rmSync(pidPath(stateDir, name), { force: true });
}

function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Sends `signal`, waits for the process to go, and kills it if it lingers. */
export async function stopPid(pid, signal = 'SIGTERM') {
  try {
    process.kill(pid, signal);
  } catch {
    return;
  }
  const deadline = Date.now() + exitTimeoutMs;
  while (isAlive(pid) && Date.now() < deadline) await sleep(100);
  if (isAlive(pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

async function answers(url) {
  try {
    const response = await fetch(url, { signal: AbortSignal.timeout(2_000) });
    await response.arrayBuffer();
    return true;
  } catch {
    return false;
  }
}

/** Waits until the service answers HTTP at `url`; fails early when its process ends. */
export async function waitUntilReady(service, url, hasExited) {
  const deadline = Date.now() + readyTimeoutMs;
  while (Date.now() < deadline) {
    if (await answers(url)) return;
    if (hasExited()) throw new Error(`${service} stopped while starting.`);
    await sleep(200);
  }
  throw new Error(`${service} did not answer at ${url} within ${readyTimeoutMs / 1000} s.`);
}

export function tailOf(file, lines = 20) {
  try {
    return readFileSync(file, 'utf8').trimEnd().split('\n').slice(-lines).join('\n');
  } catch {
    return '';
  }
}
