// The month, week and day calendar of the items that have a due date. The program draws it with
// drawItems, keeps it current with updateItems and deleteItems, and gets moved and new items back
// as edit records.
import { Calendar } from '@fullcalendar/core';
import dayGridPlugin from '@fullcalendar/daygrid';
import timeGridPlugin from '@fullcalendar/timegrid';
import interactionPlugin from '@fullcalendar/interaction';
import { sendToProgram } from '../../shared/pageHost.js';
import {
  isAllDay, itemLink, parseStoreDate, projectIdOf, projectResourceURI, quadrantColor, textColorOn, toSeconds,
} from '../../shared/values.js';
import { el } from '../../shared/dom.js';

const VIEW_NAMES = { month: 'dayGridMonth', week: 'timeGridWeek', day: 'timeGridDay' };

const projectsById = new Map();
const itemsByObjectID = new Map();
const hiddenProjectIds = new Set();
let selectedProjectId = null;
let selectedItemObjectID = null;
let chosenDay = null;
let accountUsername = '';

function startOfDay(date) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

function eventFor(item) {
  const due = parseStoreDate(item.dueDate);
  if (!due || typeof item.objectID !== 'string') return null;
  const projectId = projectIdOf(item);
  if (projectId !== null && hiddenProjectIds.has(projectId)) return null;
  const color = quadrantColor(projectsById.get(projectId), item.quadrant);
  const allDay = isAllDay(item);
  return {
    id: item.objectID,
    title: item.name || '',
    start: allDay ? startOfDay(due) : due,
    allDay,
    url: itemLink(item),
    backgroundColor: color,
    borderColor: color,
    textColor: textColorOn(color),
    classNames: Number(item.state) === 1 ? ['completed'] : [],
  };
}

function showItem(item) {
  calendar.getEventById(item.objectID)?.remove();
  const event = eventFor(item);
  if (event) calendar.addEvent(event);
}

function ownerLabel(item) {
  const owner = item.owner_username;
  return owner && accountUsername && owner.toLowerCase() !== accountUsername.toLowerCase() ? owner : '';
}

// The day a drop lands on, at the time of day the item had, or the dropped time for timed slots.
function droppedDueDate(event, previousDue) {
  if (!event.allDay || !previousDue) return event.start;
  const due = new Date(event.start);
  due.setHours(previousDue.getHours(), previousDue.getMinutes(), previousDue.getSeconds(), 0);
  return due;
}

function sendEdits(records) {
  sendToProgram('getModifiedItems', JSON.stringify(records));
}

const calendar = new Calendar(document.getElementById('calendar'), {
  plugins: [dayGridPlugin, timeGridPlugin, interactionPlugin],
  initialView: 'dayGridMonth',
  headerToolbar: { left: 'prev,next today', center: 'title', right: 'dayGridMonth,timeGridWeek,timeGridDay' },
  height: '100%',
  firstDay: 1,
  nowIndicator: true,
  dayMaxEvents: true,
  eventDisplay: 'block',
  editable: true,
  eventDurationEditable: false,
  eventDidMount: ({ event, el: node }) => {
    const item = itemsByObjectID.get(event.id);
    if (!item) return;
    node.title = item.name || '';
    const owner = ownerLabel(item);
    if (owner) node.querySelector('.fc-event-title')?.append(el('span', { className: 'owner' }, `(${owner})`));
  },
  // The event is a link to the item: the program turns its navigation into a selection and asks
  // getSelectedItem which item it was.
  eventClick: ({ event }) => {
    selectedItemObjectID = event.id;
  },
  dateClick: ({ date }) => {
    chosenDay = startOfDay(date);
  },
  eventDrop: ({ event }) => {
    const item = itemsByObjectID.get(event.id);
    if (!item) return;
    const due = droppedDueDate(event, parseStoreDate(item.dueDate));
    sendEdits([{ objectID: event.id, dueDate: toSeconds(due), allDay: event.allDay }]);
  },
});
calendar.render();

function renderProjectList() {
  const list = document.getElementById('projectList');
  list.replaceChildren(...[...projectsById.values()].map((project) => {
    const box = el('input', { type: 'checkbox', checked: !hiddenProjectIds.has(project.idd) });
    box.addEventListener('change', () => {
      if (box.checked) hiddenProjectIds.delete(project.idd);
      else hiddenProjectIds.add(project.idd);
      redraw();
    });
    return el('li', {}, el('label', {}, box, el('span', { className: 'swatch', style: { background: quadrantColor(project, 0) } }), project.name || ''));
  }));
}

function redraw() {
  calendar.batchRendering(() => {
    calendar.removeAllEvents();
    for (const item of itemsByObjectID.values()) {
      const event = eventFor(item);
      if (event) calendar.addEvent(event);
    }
  });
}

window.drawItems = (itemsByProjectId, projects, projectId) => {
  projectsById.clear();
  for (const project of Array.isArray(projects) ? projects : []) projectsById.set(Number(project.idd), project);
  selectedProjectId = projectId === undefined || projectId === null ? null : Number(projectId);
  itemsByObjectID.clear();
  for (const items of Object.values(itemsByProjectId ?? {})) {
    for (const item of Array.isArray(items) ? items : []) {
      if (typeof item?.objectID === 'string') itemsByObjectID.set(item.objectID, item);
    }
  }
  renderProjectList();
  redraw();
};

window.updateItems = (items) => {
  calendar.batchRendering(() => {
    for (const item of Array.isArray(items) ? items : []) {
      if (typeof item?.objectID !== 'string') continue;
      itemsByObjectID.set(item.objectID, item);
      showItem(item);
    }
  });
};

window.deleteItems = (items) => {
  calendar.batchRendering(() => {
    for (const item of Array.isArray(items) ? items : []) {
      if (typeof item?.objectID !== 'string') continue;
      itemsByObjectID.delete(item.objectID);
      calendar.getEventById(item.objectID)?.remove();
      if (selectedItemObjectID === item.objectID) selectedItemObjectID = null;
    }
  });
};

window.getSelectedItem = () => (selectedItemObjectID ? { objectID: selectedItemObjectID } : null);

window.setAccountData = (user) => {
  accountUsername = (user && (user.username || user.email)) || '';
  redraw();
};

function printWhenLaidOut() {
  // Two frames: the print styles and the calendar's new size are applied before the program prints.
  requestAnimationFrame(() => requestAnimationFrame(() => sendToProgram('print')));
}

window.topbuttons = (name) => {
  switch (name) {
    case 'prev': calendar.prev(); break;
    case 'next': calendar.next(); break;
    case 'today': calendar.today(); break;
    case 'month': case 'week': case 'day': calendar.changeView(VIEW_NAMES[name]); break;
    case 'projectsMenu': {
      const menu = document.getElementById('projectsMenu');
      menu.hidden = !menu.hidden;
      calendar.updateSize();
      break;
    }
    case 'print': printWhenLaidOut(); break;
    default: break;
  }
};

// A new item on the chosen day (today unless a day was clicked), in the shown project, or in the
// project picked in the form when several are shown.
const form = document.getElementById('newItemForm');
const nameField = document.getElementById('newItemName');
const projectField = document.getElementById('newItemProject');
let newItemQuadrant = 0;

function closeForm() {
  form.hidden = true;
  nameField.value = '';
}

window.createItem = (quadrant) => {
  newItemQuadrant = Math.min(3, Math.max(0, Math.trunc(Number(quadrant)) || 0));
  const projects = selectedProjectId !== null && projectsById.has(selectedProjectId)
    ? [projectsById.get(selectedProjectId)] : [...projectsById.values()];
  const options = projects.map((project) => el('option', { value: String(project.idd) }, project.name || ''));
  if (!projects.length) options.push(el('option', { value: '' }, 'Inbox'));
  projectField.replaceChildren(...options);
  projectField.hidden = projects.length <= 1;
  form.hidden = false;
  nameField.focus();
};

form.addEventListener('submit', (event) => {
  event.preventDefault();
  const name = nameField.value.trim();
  if (!name) return;
  const project = projectsById.get(Number(projectField.value));
  const day = chosenDay ?? startOfDay(new Date());
  const record = { quadrant: newItemQuadrant, name, dueDate: toSeconds(day), allDay: true };
  if (project) record.projects = [projectResourceURI(project)];
  sendEdits([record]);
  closeForm();
});
document.getElementById('newItemCancel').addEventListener('click', closeForm);
form.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') closeForm();
});

sendToProgram('setAccountData');
