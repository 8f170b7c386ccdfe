/** Joins class names, skipping empty ones. */
export function cx(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(' ');
}

/** "invariantLight" and "invariant-light" name the same variation. */
export function kebab(value: string): string {
  return value.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
}

/** The class for one variation value, or nothing for a value outside the listed ones. */
export function variation(
  block: string,
  name: string,
  value: string | undefined,
  allowed: readonly string[],
): string | undefined {
  if (value === undefined) {
    return undefined;
  }
  const normal = kebab(value);
  return allowed.includes(normal) ? `${block}--${name}-${normal}` : undefined;
}
