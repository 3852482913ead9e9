// The analytics of one project: figures and charts over its open and completed items, drawn with
// its own quadrant titles and colours. The chart library comes from the vendor script.
import {
  byQuadrant, formatDate, isOverdue, openByPerson, openPerDay, summary,
} from '../../shared/reportData.js';
import { barChart, itemList, lineChart, pieChart, tiles } from '../../shared/reportWidgets.js';
import { displayName, parseStoreDate, quadrantColor, quadrantTitle } from '../../shared/values.js';

const $ = (id) => document.getElementById(id);
let me = null;

document.loadMe = (users) => {
  const user = Array.isArray(users) ? users[0] : users;
  me = user && typeof user === 'object' ? user : null;
};

document.loadProject = (projects, items, users) => {
  const project = Array.isArray(projects) && projects[0] && typeof projects[0] === 'object' ? projects[0] : null;
  const projectItems = Array.isArray(items) ? items.filter((item) => item && typeof item === 'object') : [];
  const now = new Date();
  $('projectName').textContent = project ? project.name || 'Untitled project' : 'Project analytics';
  const who = displayName(me);
  $('subtitle').textContent = `${projectItems.length} ${projectItems.length === 1 ? 'item' : 'items'}`
    + `${who ? ` · ${who}` : ''} · ${formatDate(now)}`;

  const figures = summary(projectItems, now);
  const percent = figures.total ? Math.round((100 * figures.completed) / figures.total) : 0;
  tiles($('figures'), [['Open', figures.open], ['Completed', figures.completed], ['Overdue', figures.overdue],
    ['Done', `${percent}%`]]);

  const titles = [0, 1, 2, 3].map((q) => quadrantTitle(project, q));
  const colors = [0, 1, 2, 3].map((q) => quadrantColor(project, q));
  const quadrants = byQuadrant(projectItems);
  pieChart($('byQuadrant'), titles.map((name, q) => ({
    name, value: quadrants.open[q] + quadrants.completed[q], itemStyle: { color: colors[q] },
  })));

  const open = openPerDay(projectItems, now, 30);
  lineChart($('openPerDay'), open.labels, 'Open', open.counts);

  const people = openByPerson(projectItems, users);
  barChart($('byPerson'), people.map((row) => row[0]), [{ name: 'Open', data: people.map((row) => row[1]) }],
    { horizontal: true });

  const effort = (key) => [0, 1, 2, 3].map((q) => projectItems
    .filter((item) => (Number(item.quadrant) || 0) === q)
    .reduce((sum, item) => sum + (Number.isFinite(Number(item[key])) ? Number(item[key]) : 0), 0));
  barChart($('effort'), titles, [
    { name: 'Estimated', data: effort('estimatedEffort') },
    { name: 'Realized', data: effort('realizedEffort') },
  ]);

  const overdue = projectItems.filter((item) => isOverdue(item, now))
    .sort((a, b) => parseStoreDate(a.dueDate) - parseStoreDate(b.dueDate));
  // New-window links: the program selects the item instead of opening a window.
  itemList($('overdue'), overdue, () => (project ? project.name || '' : ''), 'Nothing is overdue.', true);
};
