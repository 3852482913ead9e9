// The conversation of one item. The program shows the item with reloadComments and writes new
// messages with sendComment from its own input; the page loads and posts the comments itself.
// A message the page took is never lost: when posting fails it stays in the conversation, marked,
// with a way to send it again.
const { comments, sendToProgram } = window.quexelVendor;
const { commentElement, requestJSON, sortedByTime, pageHTML } = comments;

const container = document.getElementById('commentsContainer');
let me = null;
let shownItemId = null;
let shownVersion = null;
let loadNumber = 0;
const list = document.createElement('div');
const note = document.createElement('p');
note.className = 'note';
const outbox = document.createElement('div');
container.append(note, list, outbox);

function itemURI(itemId) {
  return `/api/v1/item/${itemId}/`;
}

function scrollBottom() {
  window.scrollTo(0, document.documentElement.scrollHeight);
}

function showComments(objects) {
  const shown = sortedByTime(objects.filter((comment) => comment && typeof comment === 'object'));
  list.replaceChildren(...shown.map((comment) => commentElement(comment)));
  note.textContent = shown.length || outbox.childElementCount ? '' : 'No messages yet.';
  scrollBottom();
}

async function load(itemId) {
  const number = ++loadNumber;
  try {
    const reply = await requestJSON(`${itemURI(itemId)}comments/?format=json&nohtml=1&limit=100`);
    if (number !== loadNumber) return;
    showComments(Array.isArray(reply?.objects) ? reply.objects : []);
  } catch (error) {
    if (number !== loadNumber) return;
    console.warn(String(error));
    note.textContent = 'The conversation could not be loaded.';
  }
}

window.loadMe = (user) => {
  me = user && typeof user === 'object' ? user : null;
};

window.reloadComments = (itemId, versionId, force) => {
  const id = Number(itemId);
  if (!Number.isSafeInteger(id) || id <= 0) return;
  const version = Number(versionId);
  if (!force && id === shownItemId && version === shownVersion) return;
  if (id !== shownItemId) {
    list.replaceChildren();
    outbox.replaceChildren();
    note.textContent = '';
  }
  shownItemId = id;
  shownVersion = version;
  load(id);
};

window.clearConversation = () => {
  shownItemId = null;
  shownVersion = null;
  loadNumber += 1;
  list.replaceChildren();
  outbox.replaceChildren();
  note.textContent = '';
};

function post(itemId, text, entry) {
  entry.className = 'comment pending';
  entry.querySelector('.failure')?.remove();
  requestJSON('/api/v1/comment/?nohtml=1', { method: 'POST', body: { text, item: itemURI(itemId) } })
    .then((comment) => {
      entry.remove();
      if (itemId !== shownItemId) return;
      if (comment && typeof comment === 'object') list.append(commentElement(comment));
      note.textContent = '';
      scrollBottom();
      // The item changed on the server with its new comment.
      sendToProgram('setDocumentHeight');
    })
    .catch((error) => {
      console.warn(String(error));
      entry.className = 'comment pending failed';
      const retry = document.createElement('button');
      retry.type = 'button';
      retry.textContent = 'Send again';
      retry.addEventListener('click', () => post(itemId, text, entry));
      const failure = document.createElement('div');
      failure.className = 'failure';
      failure.append('Not sent.', retry);
      entry.append(failure);
    });
}

// Returns true when the page took the message; the program then empties its input.
window.sendComment = (itemId, text) => {
  const id = Number(itemId);
  if (!Number.isSafeInteger(id) || id <= 0 || typeof text !== 'string' || !text.trim()) return undefined;
  const entry = commentElement({
    text, author_fullname: me?.full_name, author_email: me?.email || me?.username, timestamp: Date.now() / 1000,
  });
  if (id === shownItemId) {
    outbox.append(entry);
    note.textContent = '';
    scrollBottom();
  }
  post(id, text, entry);
  return true;
};

window.scrollBottom = scrollBottom;
window.getHTML = pageHTML;
