import { describe, expect, it } from 'vitest';
import { loadCloudModule } from './loadCloudModule';

describe('the cloud chunk', () => {
  it('offers exactly the shell’s operations, and every load gets the same namespace', async () => {
    const cloud = await loadCloudModule();
    expect(Object.keys(cloud).sort()).toEqual([
      'CloudRepository',
      'accountToken',
      'login',
      'loginGoogle',
      'logout',
      'register',
      'resetPassword',
      'watchAuth',
    ]);
    expect(await loadCloudModule()).toBe(cloud);
  });

  it('refuses the account token while nobody is signed in', async () => {
    const cloud = await loadCloudModule();
    await expect(cloud.accountToken()).rejects.toThrow('Sign in to connect your assistant.');
  });
});
