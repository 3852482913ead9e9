// The reports dashboard: figures and charts over the listed projects' open and completed items.
// The chart library comes from the vendor script injected before this one.
import {
  byQuadrant, completedPerDay, formatDate, isOverdue, openByPerson, summary,
} from '../../shared/reportData.js';
import { barChart, itemList, lineChart, pieChart, tiles } from '../../shared/reportWidgets.js';
import { displayName, parseStoreDate, projectIdOf } from '../../shared/values.js';

const $ = (id) => document.getElementById(id);
let me = null;

document.loadMe = (user) => {
  me = user && typeof user === 'object' ? user : null;
};

document.loadProjects = (projects, items, users) => {
  const projectList = Array.isArray(projects) ? projects : [];
  const allItems = Array.isArray(items) ? items.filter((item) => item && typeof item === 'object') : [];
  const now = new Date();
  const projectName = new Map(projectList.map((project) => [Number(project.idd), project.name || '']));
  const nameOf = (item) => projectName.get(projectIdOf(item)) ?? 'Inbox';

  const who = displayName(me);
  $('subtitle').textContent = `${projectList.length} ${projectList.length === 1 ? 'project' : 'projects'}`
    + `${who ? ` · ${who}` : ''} · ${formatDate(now)}`;

  const figures = summary(allItems, now);
  tiles($('figures'), [['Open', figures.open], ['Completed', figures.completed], ['Overdue', figures.overdue],
    ['Due in 7 days', figures.dueThisWeek]]);

  const perProject = projectList.map((project) => {
    const own = allItems.filter((item) => projectIdOf(item) === Number(project.idd));
    return [project.name || '', own.filter((item) => Number(item.state) !== 1).length,
      own.filter((item) => Number(item.state) === 1).length];
  });
  barChart($('byProject'), perProject.map((row) => row[0]), [
    { name: 'Open', data: perProject.map((row) => row[1]) },
    { name: 'Completed', data: perProject.map((row) => row[2]) },
  ], { horizontal: true, stacked: true });

  const quadrants = byQuadrant(allItems);
  pieChart($('byQuadrant'), quadrants.open.map((value, q) => ({ name: `Quadrant ${q + 1}`, value })));

  const done = completedPerDay(allItems, now, 30);
  lineChart($('completedPerDay'), done.labels, 'Completed', done.counts);

  const people = openByPerson(allItems, users);
  barChart($('byPerson'), people.map((row) => row[0]), [{ name: 'Open', data: people.map((row) => row[1]) }],
    { horizontal: true });

  const overdue = allItems.filter((item) => isOverdue(item, now))
    .sort((a, b) => parseStoreDate(a.dueDate) - parseStoreDate(b.dueDate));
  itemList($('overdue'), overdue, nameOf, 'Nothing is overdue.');
};
