// Bundles the embedded pages into the resource files the program loads:
//   node build.mjs <output folder>
// Each page is an HTML file with its styles inlined, plus the scripts the program injects after
// the page has loaded (the Gantt page carries its script inline, since nothing is injected there).
// Nothing is fetched at run time: every library comes from node_modules, pinned by package-lock.json.
import * as esbuild from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const outDir = process.argv[2];
if (!outDir) {
  console.error('usage: node build.mjs <output folder>');
  process.exit(2);
}

// Qt WebEngine 6.4 runs Chromium 102.
const common = {
  bundle: true,
  minify: true,
  target: 'chrome102',
  legalComments: 'eof',
  logLevel: 'warning',
  absWorkingDir: here,
  define: { 'process.env.NODE_ENV': '"production"' },
};

const pages = [
  {
    html: 'calendar/calendar.html', out: 'calendar.local.html', css: 'calendar/src/calendar.css',
    scripts: [['calendar/src/main.js', 'qxcalendar.full.js']],
  },
  {
    html: 'reports/dashboard.html', out: 'reports_resources/reporting_dashboard.local.html', css: 'reports/src/dashboard.css',
    scripts: [['shared/chartsVendor.js', 'reports_resources/vendor.bundle.js'],
              ['reports/src/dashboard.js', 'reports_resources/dashboard.bundle.js']],
  },
  {
    html: 'analytics/analytics.html', out: 'reports_resources/project_analytics.local.html', css: 'analytics/src/analytics.css',
    scripts: [['analytics/src/analytics.js', 'reports_resources/projectanalytics.bundle.js']],
  },
  { html: 'gantt/gantt.html', out: 'gantt.local.html', css: 'gantt/src/gantt.css', inlineScript: 'gantt/src/main.js' },
  {
    html: 'chat/chat.html', out: 'chat.local.html', css: 'chat/src/chat.css',
    scripts: [['shared/commentsVendor.js', 'vendor.bundle.js'], ['chat/src/chat.js', 'chat.bundle.js']],
  },
  {
    html: 'feed/feed.html', out: 'feed.local.html', css: 'feed/src/feed.css',
    scripts: [['feed/src/feed.js', 'feed.bundle.js']],
  },
];

async function bundleText(entry, loader) {
  const options = loader === 'css' ? { conditions: ['style'] } : { format: 'iife' };
  const result = await esbuild.build({ ...common, ...options, entryPoints: [entry], write: false, outdir: 'out' });
  return result.outputFiles.map((file) => file.text).join('');
}

function write(name, text) {
  const path = join(outDir, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

// The text must not end the element it is inlined in.
const inlineSafe = (text, tag) => text.replace(new RegExp(`</${tag}`, 'gi'), `<\\/${tag}`);

const built = new Map();
await Promise.all(pages.map(async (page) => {
  let html = readFileSync(join(here, page.html), 'utf8');
  const css = await bundleText(page.css, 'css');
  html = html.replace('<!-- styles -->', () => `<style>${inlineSafe(css, 'style')}</style>`);
  if (page.inlineScript) {
    const js = await bundleText(page.inlineScript, 'js');
    html = html.replace('<!-- script -->', () => `<script>${inlineSafe(js, 'script')}</script>`);
  }
  write(page.out, html);
  for (const [entry, out] of page.scripts ?? []) {
    if (!built.has(out)) built.set(out, bundleText(entry, 'js').then((js) => write(out, js)));
  }
}));
await Promise.all(built.values());
