// The two roads into the actions: the page's own keys and the native menu's "menu-action".
// In the real window GTK hands every key the menu owns to the menu before the page sees it, so one
// press arrives on exactly one road; under WebDriver the page's keys are the only road.
import { isEditableTarget, isModalOpen, windowKeyAllowed } from './keyGuard';
import { ACTIONS, actionForKey, actionForMenu } from './registry';
import type { Action, ActionContext } from './types';

function start(action: Action, ctx: ActionContext): void {
  try {
    Promise.resolve(action.run(ctx)).catch((e) => console.error(`Action ${action.name} failed:`, e));
  } catch (e) {
    console.error(`Action ${action.name} failed:`, e);
  }
}

/** Runs the action of a page key; true when one was run (its default action is then cancelled). */
export function handleWindowKey(event: KeyboardEvent, ctx: ActionContext, actions: readonly Action[] = ACTIONS): boolean {
  if (!windowKeyAllowed(event)) return false;
  const action = actionForKey(event, actions);
  if (!action) return false;
  event.preventDefault();
  start(action, ctx);
  return true;
}

/** Runs the action of a menu item id; unknown ids and ids while a dialog is open do nothing. */
export function handleMenuAction(id: unknown, ctx: ActionContext, actions: readonly Action[] = ACTIONS): void {
  if (typeof id !== 'string') return;
  // The menu took Ctrl+Z from a focused text field (a dialog's too): the field's own undo is meant.
  if ((id === 'undo' || id === 'redo') && isEditableTarget(document.activeElement)) {
    document.execCommand(id);
    return;
  }
  if (isModalOpen()) return;
  const action = actionForMenu(id, actions);
  if (action) start(action, ctx);
}
