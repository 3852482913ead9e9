// The conversation and feed pages' shared parts: talking to the sync server's comment resources
// (the page's base address is the server, and its session cookie goes along) and drawing comments
// from text only. Comments are asked for without markup ("nohtml=1"), so nothing the server sends
// is ever read as HTML.
import { el } from './dom.js';

export async function requestJSON(path, { method = 'GET', body } = {}) {
  const reply = await fetch(path, {
    method,
    credentials: 'same-origin',
    headers: body === undefined ? { Accept: 'application/json' }
      : { Accept: 'application/json', 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!reply.ok) throw new Error(`${method} ${path}: ${reply.status}`);
  return reply.status === 204 ? null : reply.json();
}

// A comment's time arrives as seconds since 1970 or as UTC text "yyyy-MM-ddTHH:mm:ss".
export function commentDate(comment) {
  const value = comment.timestamp;
  if (typeof value === 'number' && Number.isFinite(value)) return new Date(value * 1000);
  if (typeof value === 'string' && /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}/.test(value)) {
    const date = new Date(/Z|[+-]\d{2}:?\d{2}$/.test(value) ? value : `${value}Z`);
    return Number.isNaN(date.getTime()) ? null : date;
  }
  return null;
}

export function sortedByTime(comments) {
  return [...comments].sort((a, b) => (commentDate(a)?.getTime() ?? 0) - (commentDate(b)?.getTime() ?? 0));
}

const LINK_PATTERN = /\b(?:https?:\/\/|mailto:)[^\s<>"']+[^\s<>"'.,;:!?)\]]/gi;

// Text with its web and mail addresses as links; line breaks are kept by the style sheet.
export function linkedText(text) {
  const parts = [];
  let last = 0;
  for (const match of String(text ?? '').matchAll(LINK_PATTERN)) {
    if (match.index > last) parts.push(text.slice(last, match.index));
    parts.push(el('a', { href: match[0] }, match[0]));
    last = match.index + match[0].length;
  }
  if (last < String(text ?? '').length) parts.push(String(text).slice(last));
  return parts;
}

export function authorName(comment) {
  return comment.author_fullname || comment.author_email || comment.author || 'Someone';
}

function timeText(date) {
  if (!date) return '';
  return date.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
}

// One comment: author, time and text, and whatever the caller adds (the feed names the item).
export function commentElement(comment, extra = []) {
  const date = commentDate(comment);
  return el('article', { className: comment.is_automatic ? 'comment automatic' : 'comment' },
    el('header', {},
      el('span', { className: 'author' }, authorName(comment)),
      el('time', { datetime: date ? date.toISOString() : undefined }, timeText(date))),
    ...extra,
    el('div', { className: 'text' }, linkedText(comment.text ?? '')));
}

// The page as the program prints it.
export function pageHTML() {
  return `<!DOCTYPE html>${document.documentElement.outerHTML}`;
}
