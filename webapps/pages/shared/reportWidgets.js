// The parts the reports and analytics pages are made of: figure tiles, SVG charts and item lists.
import { el } from './dom.js';
import { itemLink, parseStoreDate } from './values.js';
import { formatDate } from './reportData.js';

const charts = new Map();

export function tiles(container, figures) {
  container.replaceChildren(...figures.map(([label, value]) => el('div', { className: 'tile' },
    el('div', { className: 'value' }, String(value)), el('div', { className: 'label' }, label))));
}

// One chart per container, drawn once with the SVG renderer and without animation, so what is on
// screen is final at once and survives a copy of the page's markup.
export function chart(container, option) {
  const { echarts } = window.quexelVendor;
  let instance = charts.get(container);
  if (!instance) {
    instance = echarts.init(container, null, { renderer: 'svg' });
    charts.set(container, instance);
  }
  instance.setOption({ animation: false, tooltip: {}, ...option }, true);
  return instance;
}

window.addEventListener('resize', () => charts.forEach((instance) => instance.resize()));

export function barChart(container, labels, series, { horizontal = false, stacked = false } = {}) {
  const categoryAxis = { type: 'category', data: labels, axisLabel: { interval: 0, hideOverlap: true } };
  const valueAxis = { type: 'value', minInterval: 1 };
  return chart(container, {
    legend: series.length > 1 ? { top: 0 } : undefined,
    grid: { left: horizontal ? 120 : 40, right: 16, top: series.length > 1 ? 32 : 16, bottom: 40 },
    xAxis: horizontal ? valueAxis : categoryAxis,
    yAxis: horizontal ? { ...categoryAxis, inverse: true } : valueAxis,
    series: series.map((s) => ({ type: 'bar', stack: stacked ? 'all' : undefined, ...s })),
  });
}

export function lineChart(container, labels, name, values) {
  return chart(container, {
    grid: { left: 40, right: 16, top: 16, bottom: 40 },
    xAxis: { type: 'category', data: labels, boundaryGap: false },
    yAxis: { type: 'value', minInterval: 1 },
    series: [{ type: 'line', name, data: values, showSymbol: false, areaStyle: { opacity: 0.15 } }],
  });
}

export function pieChart(container, slices) {
  return chart(container, {
    legend: { bottom: 0 },
    series: [{ type: 'pie', radius: ['35%', '65%'], label: { formatter: '{c}' }, data: slices.filter((s) => s.value > 0) }],
  });
}

// A list of items with links the program opens (a new-window link when `newWindow` is set).
export function itemList(container, items, projectNameOf, emptyText, newWindow = false) {
  if (!items.length) {
    container.replaceChildren(el('p', { className: 'empty' }, emptyText));
    return;
  }
  container.replaceChildren(el('table', {},
    el('thead', {}, el('tr', {}, el('th', {}, 'Item'), el('th', {}, 'Project'), el('th', {}, 'Due'), el('th', {}, 'Owner'))),
    el('tbody', {}, items.map((item) => el('tr', {},
      el('td', {}, el('a', { href: itemLink(item), target: newWindow ? '_blank' : undefined }, item.name || '')),
      el('td', {}, projectNameOf(item)),
      el('td', {}, formatDate(parseStoreDate(item.dueDate))),
      el('td', {}, item.owner_username || ''))))));
}
