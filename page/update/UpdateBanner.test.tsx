import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { UpdateState } from './update-controller';
import { BANNER_SPACE, UpdateBanner } from './UpdateBanner';
import { rootPerTest } from '@/test-support/react-root';

const view = rootPerTest();

const base: UpdateState = { status: 'idle', version: null, error: null, progress: 0 };

function show(state: Partial<UpdateState>) {
  const actions = { onInstall: vi.fn(), onDismiss: vi.fn(), onRetry: vi.fn() };
  act(() => view.root.render(<UpdateBanner state={{ ...base, ...state }} {...actions} />));
  const click = (label: string) =>
    act(() => [...view.host.querySelectorAll('button')].find((b) => b.textContent === label)!.click());
  return { actions, click, text: view.host.textContent };
}

describe('UpdateBanner', () => {
  it.each(['idle', 'checking'] as const)('shows nothing while %s', (status) => {
    expect(show({ status }).text).toBe('');
  });

  it('offers the version with install and dismiss', () => {
    const b = show({ status: 'available', version: '0.2.4' });
    expect(b.text).toBe('Velnor 0.2.4 is availableInstall & restart✕');
    b.click('Install & restart');
    b.click('✕');
    expect(b.actions.onInstall).toHaveBeenCalledTimes(1);
    expect(b.actions.onDismiss).toHaveBeenCalledTimes(1);
  });

  it('shows the percentage while downloading, uncapped', () => {
    expect(show({ status: 'downloading', progress: 150 }).text).toBe('Downloading update… 150%');
  });

  it('shows the failure with its detail and Retry', () => {
    const b = show({ status: 'error', error: 'Update failed' });
    expect(b.text).toBe('Update check failedUpdate failedRetry✕');
    b.click('Retry');
    expect(b.actions.onRetry).toHaveBeenCalledTimes(1);
  });

  it('keeps room for itself at the foot of the window while it shows, and gives it back after', () => {
    const room = () => document.documentElement.style.getPropertyValue(BANNER_SPACE);
    show({ status: 'available', version: '0.2.4' });
    expect(room()).toBe('32px');
    show({ status: 'error', error: 'offline' });
    expect(room()).toBe('32px');
    show({ status: 'idle' });
    expect(room()).toBe('');
  });
});
