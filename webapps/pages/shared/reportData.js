// Figures the reports and analytics pages compute from the program's projects, items and people.
import { displayName, parseStoreDate } from './values.js';

const DAY = 24 * 3600 * 1000;

export function startOfDay(date) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

export function isCompleted(item) {
  return Number(item.state) === 1;
}

export function isOverdue(item, now) {
  const due = parseStoreDate(item.dueDate);
  return !isCompleted(item) && due !== null && due < now;
}

export function summary(items, now) {
  const weekEnd = new Date(startOfDay(now).getTime() + 7 * DAY);
  let open = 0; let completed = 0; let overdue = 0; let dueThisWeek = 0;
  for (const item of items) {
    if (isCompleted(item)) { completed += 1; continue; }
    open += 1;
    const due = parseStoreDate(item.dueDate);
    if (!due) continue;
    if (due < now) overdue += 1;
    else if (due < weekEnd) dueThisWeek += 1;
  }
  return { open, completed, overdue, dueThisWeek, total: open + completed };
}

// Day labels and the index of a date among the last `days` days (today last), or -1.
export function lastDays(now, days) {
  const today = startOfDay(now);
  const labels = [];
  for (let i = days - 1; i >= 0; i -= 1) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - i);
    labels.push(`${day.getMonth() + 1}/${day.getDate()}`);
  }
  const first = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (days - 1));
  const indexOf = (date) => {
    if (!date) return -1;
    const day = startOfDay(date);
    const index = Math.round((day - first) / DAY);
    return index >= 0 && index < days ? index : -1;
  };
  return { labels, indexOf, first };
}

export function completedPerDay(items, now, days) {
  const { labels, indexOf } = lastDays(now, days);
  const counts = new Array(days).fill(0);
  for (const item of items) {
    if (!isCompleted(item)) continue;
    const index = indexOf(parseStoreDate(item.completionDate));
    if (index >= 0) counts[index] += 1;
  }
  return { labels, counts };
}

// Open items at the end of each of the last `days` days, from creation and completion dates.
export function openPerDay(items, now, days) {
  const { labels, first } = lastDays(now, days);
  const counts = labels.map((_, i) => {
    const end = new Date(first.getFullYear(), first.getMonth(), first.getDate() + i + 1);
    return items.filter((item) => {
      const created = parseStoreDate(item.creationDate);
      const done = isCompleted(item) ? parseStoreDate(item.completionDate) : null;
      return (!created || created < end) && (!done || done >= end);
    }).length;
  });
  return { labels, counts };
}

// Open items per owner, largest first; people come from the users list when they are known there.
export function openByPerson(items, users) {
  const names = new Map();
  for (const user of Array.isArray(users) ? users : []) {
    if (user && user.username) names.set(user.username.toLowerCase(), displayName(user));
  }
  const counts = new Map();
  for (const item of items) {
    if (isCompleted(item)) continue;
    const owner = (item.owner_username || '').toLowerCase();
    const label = owner ? names.get(owner) || item.owner_username : 'Unassigned';
    counts.set(label, (counts.get(label) || 0) + 1);
  }
  return [...counts.entries()].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]));
}

export function byQuadrant(items) {
  const open = [0, 0, 0, 0];
  const completed = [0, 0, 0, 0];
  for (const item of items) {
    const q = Math.min(3, Math.max(0, Number(item.quadrant) || 0));
    if (isCompleted(item)) completed[q] += 1;
    else open[q] += 1;
  }
  return { open, completed };
}

export function formatDate(date) {
  return date ? date.toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' }) : '';
}
