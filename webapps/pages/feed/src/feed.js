// The activity feed: the comment list the program names, newest first. Picking an entry selects
// its item or project in the program; links in comments go to the browser through the program.
const { comments, sendToProgram } = window.quexelVendor;
const { commentElement, requestJSON, sortedByTime, pageHTML } = comments;

const container = document.getElementById('commentsContainer');
const list = document.createElement('div');
const note = document.createElement('p');
note.className = 'note';
container.append(note, list);
let loadNumber = 0;

function objectLine(comment) {
  const target = typeof comment.item === 'string' && comment.item ? [comment.item, comment.item_name]
    : typeof comment.project === 'string' && comment.project ? [comment.project, comment.project_name] : null;
  if (!target || !target[0].startsWith('/api/v1/')) return [];
  const link = document.createElement('a');
  link.href = '#';
  link.className = 'object';
  link.textContent = target[1] || 'Open';
  link.addEventListener('click', (event) => {
    event.preventDefault();
    sendToProgram('gotoObject', new URL(target[0], location.origin).href);
  });
  const line = document.createElement('div');
  line.className = 'target';
  line.append(link);
  if (comment.item && comment.project_name) line.append(` · ${comment.project_name}`);
  return [line];
}

// Only the sync server's own API is asked, whatever path the call names.
function isListPath(path) {
  return typeof path === 'string' && path.startsWith('/api/v1/') && !path.includes('//') && !path.includes('\\');
}

window.reloadComments = async (path) => {
  if (!isListPath(path)) return;
  const number = ++loadNumber;
  try {
    const reply = await requestJSON(path);
    if (number !== loadNumber) return;
    const objects = Array.isArray(reply?.objects) ? reply.objects.filter((c) => c && typeof c === 'object') : [];
    list.replaceChildren(...sortedByTime(objects).reverse().map((comment) => commentElement(comment, objectLine(comment))));
    note.textContent = objects.length ? '' : 'Nothing new.';
  } catch (error) {
    if (number !== loadNumber) return;
    console.warn(String(error));
    note.textContent = 'The feed could not be loaded.';
  }
};

window.clearConversation = () => {
  loadNumber += 1;
  list.replaceChildren();
  note.textContent = '';
};

window.getHTML = pageHTML;
