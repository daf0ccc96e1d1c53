// Open dialogs, innermost last: Escape closes only the dialog on top.
const stack: symbol[] = [];

export function pushModal(): symbol {
  const token = Symbol('modal');
  stack.push(token);
  return token;
}

export function popModal(token: symbol): void {
  const at = stack.indexOf(token);
  if (at >= 0) stack.splice(at, 1);
}

export function isTopModal(token: symbol): boolean {
  return stack[stack.length - 1] === token;
}

export function openModalCount(): number {
  return stack.length;
}
