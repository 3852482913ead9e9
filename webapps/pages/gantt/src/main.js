// The Gantt chart of the program's dated items, one bar per item from its start to its due day.
// Moving, stretching and completing bars goes back to the program as edit records, once per drag.
import Gantt from 'frappe-gantt';
import { sendToProgram } from '../../shared/pageHost.js';
import { el, escapeHtml } from '../../shared/dom.js';
import {
  itemLink, parseStoreDate, projectResourceURI, quadrantColor, toSeconds,
} from '../../shared/values.js';

const DAY = 24 * 3600 * 1000;
const chartElement = document.getElementById('chart');
const emptyNote = document.getElementById('empty');

let gantt = null;
let viewMode = 'Day';
let shownProjectIds = [];
let selectedObjectID = null;
let accountUsername = '';
// Task id -> {item, startDay, endDay}: task ids are plain so the chart can use them in selectors.
const barsByTaskId = new Map();
// Changes of the drag in progress, sent when the mouse button is released.
const pendingDates = new Map();
const pendingProgress = new Map();

function startOfDay(date) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

function shiftDays(date, days) {
  const shifted = new Date(date);
  shifted.setDate(shifted.getDate() + days);
  return shifted;
}

function dayDelta(from, to) {
  return Math.round((startOfDay(to) - startOfDay(from)) / DAY);
}

function taskFor(item, project, index) {
  const start = parseStoreDate(item.startDate);
  const due = parseStoreDate(item.dueDate);
  if (!start && !due) return null;
  let startDay = startOfDay(start ?? due);
  const endDay = startOfDay(due ?? start);
  if (startDay > endDay) startDay = endDay;
  const id = `bar${index}`;
  barsByTaskId.set(id, { item, startDay, endDay });
  const completed = Number(item.state) === 1;
  const percent = Number(item.completionPercentage);
  return {
    id,
    name: escapeHtml(item.name || ''), // the chart writes labels as markup
    start: startDay,
    end: endDay,
    progress: completed ? 100 : Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : 0,
    color: quadrantColor(project, item.quadrant),
    custom_class: completed ? 'completed' : '',
  };
}

function popup({ task, get_title: title, get_subtitle: subtitle, get_details: details }) {
  const bar = barsByTaskId.get(task.id);
  if (!bar) return false;
  const { item } = bar;
  title().replaceChildren(item.name || '');
  const owner = item.owner_username;
  subtitle().replaceChildren(owner && owner.toLowerCase() !== accountUsername.toLowerCase()
    ? el('span', { className: 'owner' }, owner) : '');
  const last = new Date(task._end.getTime() - 1000);
  details().replaceChildren(`${task._start.toLocaleDateString()} – ${last.toLocaleDateString()}`,
    el('br'), `${Math.round(task.progress)}% done`);
  return undefined;
}

// Opens the item in the program: the program answers a link to an item by asking getSelectedItem.
function openInProgram(item) {
  selectedObjectID = item.objectID;
  const link = el('a', { href: itemLink(item), hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
}

function editRecord(bar, change) {
  const { item, startDay, endDay } = bar;
  const record = { objectID: item.objectID };
  if (change.start) {
    const newStart = startOfDay(change.start);
    const newEnd = startOfDay(change.end);
    const spans = newEnd > newStart;
    const start = parseStoreDate(item.startDate);
    const due = parseStoreDate(item.dueDate);
    // Dates keep their time of day; a bar of several days gives the item a date it lacked.
    if (start) {
      if (newStart - startDay !== 0) record.startDate = toSeconds(shiftDays(start, dayDelta(startDay, newStart)));
    } else if (spans) {
      record.startDate = toSeconds(newStart);
    }
    if (due) {
      if (newEnd - endDay !== 0) record.dueDate = toSeconds(shiftDays(due, dayDelta(endDay, newEnd)));
    } else if (spans) {
      record.dueDate = toSeconds(newEnd);
    }
  }
  if (change.progress !== undefined) record.completionPercentage = Math.round(change.progress);
  return Object.keys(record).length > 1 ? record : null;
}

function sendPendingEdits() {
  const changes = new Map();
  for (const [id, dates] of pendingDates) changes.set(id, { ...dates });
  for (const [id, progress] of pendingProgress) changes.set(id, { ...changes.get(id), progress });
  pendingDates.clear();
  pendingProgress.clear();
  const records = [];
  for (const [id, change] of changes) {
    const bar = barsByTaskId.get(id);
    const record = bar && editRecord(bar, change);
    if (record) records.push(record);
  }
  if (records.length) sendToProgram('getModifiedItems', JSON.stringify(records));
}

// The chart reports every step of a drag; the edit goes out once, after the release.
document.addEventListener('mouseup', () => setTimeout(sendPendingEdits, 0));

function draw(tasks) {
  emptyNote.hidden = tasks.length > 0;
  chartElement.hidden = tasks.length === 0;
  if (!tasks.length) return;
  if (gantt) {
    gantt.setup_tasks(tasks);
    gantt.change_view_mode(viewMode, true);
    return;
  }
  gantt = new Gantt(chartElement, tasks, {
    view_mode: viewMode,
    view_mode_select: false,
    today_button: false,
    container_height: 'auto',
    scroll_to: 'start',
    popup,
    on_click: (task) => {
      const bar = barsByTaskId.get(task.id);
      if (bar) selectedObjectID = bar.item.objectID;
    },
    on_double_click: (task) => {
      const bar = barsByTaskId.get(task.id);
      if (bar) openInProgram(bar.item);
    },
    on_date_change: (task, start, end) => pendingDates.set(task.id, { start, end }),
    on_progress_change: (task, progress) => pendingProgress.set(task.id, progress),
  });
}

window.embeddedStart = (projects, itemsByProjectId, projectId) => {
  const projectList = Array.isArray(projects) ? projects : [];
  const single = projectId === undefined || projectId === null ? null : Number(projectId);
  const shown = single === null ? projectList : projectList.filter((project) => Number(project.idd) === single);
  shownProjectIds = shown.map((project) => Number(project.idd));
  barsByTaskId.clear();
  const tasks = [];
  let taskNumber = 0;
  for (const project of shown) {
    const items = (itemsByProjectId ?? {})[String(project.idd)];
    const projectTasks = (Array.isArray(items) ? items : [])
      .filter((item) => item && typeof item.objectID === 'string')
      .map((item) => taskFor(item, project, taskNumber++))
      .filter(Boolean)
      .sort((a, b) => a.start - b.start || a.end - b.end);
    tasks.push(...projectTasks);
  }
  draw(tasks);
};

window.getSelectedItem = () => (selectedObjectID ? { objectID: selectedObjectID } : null);

window.setAccountData = (user) => {
  accountUsername = (user && (user.username || user.email)) || '';
};

// A new item of one day, today, in the given quadrant of the shown project.
const form = document.getElementById('newItemForm');
const nameField = document.getElementById('newItemName');
let newItem = null;

function closeForm() {
  form.hidden = true;
  nameField.value = '';
  newItem = null;
}

window.addNew = (quadrant, projectId) => {
  newItem = { quadrant: Math.min(3, Math.max(0, Math.trunc(Number(quadrant)) || 0)), projectId: Number(projectId) };
  form.hidden = false;
  nameField.focus();
};

form.addEventListener('submit', (event) => {
  event.preventDefault();
  const name = nameField.value.trim();
  if (!name || !newItem) return;
  const today = startOfDay(new Date());
  sendToProgram('getModifiedItems', JSON.stringify([{
    projects: [projectResourceURI({ idd: newItem.projectId })],
    quadrant: newItem.quadrant,
    name,
    dueDate: toSeconds(new Date(today.getTime() + DAY - 1000)),
    startDate: toSeconds(today),
  }]));
  closeForm();
});
document.getElementById('newItemCancel').addEventListener('click', closeForm);
form.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') closeForm();
});

function setViewMode(mode) {
  viewMode = mode;
  for (const button of document.querySelectorAll('[data-mode]')) {
    button.setAttribute('aria-pressed', String(button.dataset.mode === mode));
  }
  gantt?.change_view_mode(mode);
}
for (const button of document.querySelectorAll('[data-mode]')) {
  button.addEventListener('click', () => setViewMode(button.dataset.mode));
}
setViewMode(viewMode);

// The sync server renders the PDF of the shown projects; the program downloads it from there.
document.getElementById('printButton').addEventListener('click', () => {
  const pdf = `${location.origin}/gantt2/pdf/?projects=${shownProjectIds.join(',')}&view=${viewMode.toLowerCase()}`;
  sendToProgram('printGantt', `${location.origin}/gantt2/print/?url=${encodeURIComponent(pdf)}`);
});

sendToProgram('setAccountData');
