// Reading the values of the program's JSON forms of projects, items and people.

// Store dates travel as "yyyy-MM-ddTHH:mm:ss" in UTC without a zone designator.
export function parseStoreDate(text) {
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$/.test(text)) return null;
  const date = new Date(`${text}Z`);
  return Number.isNaN(date.getTime()) ? null : date;
}

// Dates go back to the program as whole seconds since 1970.
export function toSeconds(date) {
  return Math.round(date.getTime() / 1000);
}

export function isAllDay(item) {
  return item.allDay === true || Number(item.allDay) === 1;
}

const QUADRANT_COLOR_KEYS = ['colorFirstQuadrant', 'colorSecondQuadrant', 'colorThirdQuadrant', 'colorFourthQuadrant'];
const QUADRANT_TITLE_KEYS = ['textFirstQuadrant', 'textSecondQuadrant', 'textThirdQuadrant', 'textFourthQuadrant'];
const DEFAULT_QUADRANT_COLORS = ['#5ca4bf', '#a2c6d4', '#a2c6d4', '#daece9'];

// Projects keep their quadrant colours as "{red, green, blue, alpha}" with components from 0 to 1.
export function parseColor(text) {
  if (typeof text !== 'string') return null;
  const braces = text.match(/^\s*\{\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*[\d.]+\s*)?\}\s*$/);
  if (braces) {
    const hex = braces.slice(1, 4).map((part) => {
      const value = Math.round(Math.min(1, Math.max(0, Number(part))) * 255);
      return value.toString(16).padStart(2, '0');
    });
    return `#${hex.join('')}`;
  }
  return /^#[0-9a-fA-F]{6}$/.test(text.trim()) ? text.trim().toLowerCase() : null;
}

export function quadrantColor(project, quadrant) {
  const q = Math.min(3, Math.max(0, Number(quadrant) || 0));
  return (project && parseColor(project[QUADRANT_COLOR_KEYS[q]])) || DEFAULT_QUADRANT_COLORS[q];
}

export function quadrantTitle(project, quadrant) {
  const q = Math.min(3, Math.max(0, Number(quadrant) || 0));
  const title = project && project[QUADRANT_TITLE_KEYS[q]];
  return typeof title === 'string' && title.trim() ? title : `Quadrant ${q + 1}`;
}

// Black or white text, whichever reads better on the background.
export function textColorOn(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return 0.299 * r + 0.587 * g + 0.114 * b > 150 ? '#1d1d1f' : '#ffffff';
}

// The project id at the end of an item's first project resource URI; null for inbox items.
export function projectIdOf(item) {
  const uri = Array.isArray(item.projects) ? item.projects[0] : null;
  const match = typeof uri === 'string' ? uri.match(/\/(-?\d+)\/?$/) : null;
  return match ? Number(match[1]) : null;
}

export function projectResourceURI(project) {
  return `/api/v1/project/${project.idd}/`;
}

// The program's own links: the host turns "/native/api/v1/..." addresses into program links.
export function itemLink(item) {
  return item.id ? `/native/api/v1/item/${item.id}/` : `/native/api/v1/itemidd/${item.idd ?? ''}/`;
}

export function displayName(user) {
  if (!user) return '';
  const full = user.full_name || [user.first_name, user.last_name].filter(Boolean).join(' ');
  return full || user.username || user.email || '';
}
