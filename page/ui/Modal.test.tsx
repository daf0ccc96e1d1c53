import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from './Modal';
import { rootPerTest } from '@/test-support/react-root';

// Dialogs open in portals in the body: cleared after the root is unmounted (hooks registered
// earlier run later).
afterEach(() => {
  document.body.innerHTML = '';
});
const view = rootPerTest();

function render(ui: React.ReactNode) {
  act(() => view.root.render(ui));
}

function press(key: string) {
  act(() => {
    document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  });
}

describe('the modal dialog', () => {
  it('shows its title and closes with its close button', () => {
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose} title="Settings">
        <p>inside</p>
      </Modal>,
    );
    expect(document.querySelector('[role="dialog"] h2')?.textContent).toBe('Settings');
    act(() => (document.querySelector('button[aria-label="Close"]') as HTMLButtonElement).click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes on a press of the dimmed area, not on one inside the panel', () => {
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose} title="T">
        <button id="inside">inside</button>
      </Modal>,
    );
    act(() => {
      document.getElementById('inside')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    });
    expect(onClose).not.toHaveBeenCalled();
    act(() => {
      document.querySelector('[data-testid="modal-backdrop"]')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps clicks inside from reaching the screen it was opened from', () => {
    const below = vi.fn();
    render(
      <div onClick={below} onMouseDown={below}>
        <Modal open onClose={() => {}} title="T">
          <button id="inside">inside</button>
        </Modal>
      </div>,
    );
    act(() => {
      document.getElementById('inside')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      document.getElementById('inside')!.click();
    });
    expect(below).not.toHaveBeenCalled();
  });

  it('closes only the dialog on top with Escape', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    render(
      <>
        <Modal open onClose={outer} title="Outer" />
        <Modal open onClose={inner} title="Inner" />
      </>,
    );
    press('Escape');
    expect(inner).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
  });

  it('renders nothing while closed', () => {
    render(<Modal open={false} onClose={() => {}} title="Hidden" />);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });
});
