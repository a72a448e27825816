// Characters a text from the PC must not carry into what the user sends: C0
// and C1 controls, DEL, and the bidirectional embeddings, overrides and
// isolates. A line feed inside a name would start a line of its own in the
// message, and a right-to-left override turns the rest of a line backwards.
const UNSAFE = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/g;
// A half of a surrogate pair on its own: encodeURIComponent throws on it, so a
// name cut inside an emoji would stop the send links from being built.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

export function stripUnsafeChars(text: string): string {
  return text.replace(UNSAFE, '').replace(LONE_SURROGATE, '\ufffd');
}

/**
 * A copy of a JSON-like value (texts, numbers, lists, plain objects) with
 * every text in it passed through `stripUnsafeChars`; anything else is
 * returned as it is.
 */
export function withSafeTexts<T>(value: T): T {
  if (typeof value === 'string') return stripUnsafeChars(value) as T;
  if (Array.isArray(value)) return value.map((v: unknown) => withSafeTexts(v)) as T;
  if (value !== null && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype) {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, withSafeTexts(v)])) as T;
  }
  return value;
}
