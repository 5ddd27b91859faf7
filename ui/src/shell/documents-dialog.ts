// The documents dialog: every board stored on this machine, to open, create
// or delete. The session saves the board in memory before the list is read
// or another board replaces it, and refuses to switch when that save fails.
import type { DocumentSummary } from '../store/board-store';
import type { OpenOutcome } from '../store/document-session';

export interface DocumentsActions {
  currentDocumentId(): string;
  listDocuments(): Promise<DocumentSummary[]>;
  newDocument(): Promise<boolean>;
  openDocument(documentId: string): Promise<OpenOutcome>;
  deleteDocument(documentId: string): Promise<void>;
  showToast(text: string): void;
}

function dialog(): HTMLDialogElement {
  return document.getElementById('documentsDialog') as HTMLDialogElement;
}

function list(): HTMLElement {
  return document.getElementById('documentsList')!;
}

function status(text: string): HTMLElement {
  const item = document.createElement('li');
  item.className = 'documents-status';
  item.textContent = text;
  return item;
}

const SAVE_TIME = new Intl.DateTimeFormat('zh-CN', { month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' });

function documentRow(app: DocumentsActions, entry: DocumentSummary): HTMLElement {
  const name = entry.name || '未命名手稿';
  const pages = entry.pageCount;
  const current = entry.documentId === app.currentDocumentId();
  const row = document.createElement('li');
  row.className = `document-row${current ? ' active' : ''}`;
  const open = document.createElement('button');
  open.type = 'button';
  open.className = 'document-open';
  const badge = document.createElement('span');
  badge.className = 'document-badge';
  badge.textContent = String(pages);
  const text = document.createElement('span');
  text.className = 'document-text';
  const title = document.createElement('strong');
  title.textContent = name;
  const detail = document.createElement('small');
  detail.textContent = `${pages} 页 · ${SAVE_TIME.format(new Date(Number(entry.savedAt) || 0))}`;
  text.append(title, detail);
  const action = document.createElement('span');
  action.className = 'document-action';
  action.textContent = current ? '当前' : '打开';
  open.append(badge, text, action);
  open.addEventListener('click', () => void openDocument(app, entry.documentId));
  row.appendChild(open);
  if (!current) {
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'document-delete';
    remove.textContent = '删除';
    remove.setAttribute('aria-label', `删除文稿“${name}”`);
    remove.title = '删除这份本机文稿';
    remove.addEventListener('click', () => void deleteDocument(app, entry.documentId, entry.name));
    row.appendChild(remove);
  }
  return row;
}

async function renderList(app: DocumentsActions): Promise<void> {
  try {
    const documents = await app.listDocuments();
    list().replaceChildren(...documents.map((entry) => documentRow(app, entry)));
  } catch (error) {
    console.error('Listing local documents failed', error);
    list().replaceChildren(status('无法读取本机文稿'));
  }
}

export async function openDocumentsDialog(app: DocumentsActions): Promise<void> {
  const element = dialog();
  if (!element.open) {
    list().replaceChildren(status('正在读取本机文稿…'));
    try {
      element.showModal();
    } catch {
      element.setAttribute('open', '');
    }
  }
  await renderList(app);
}

function closeDialog(): void {
  const element = dialog();
  if (element.open) element.close();
}

export async function newDocument(app: DocumentsActions): Promise<void> {
  if (!(await app.newDocument())) return;
  closeDialog();
  app.showToast('已新建空白文稿，原文稿仍保存在本机');
}

export async function openDocument(app: DocumentsActions, documentId: string): Promise<void> {
  const outcome = await app.openDocument(documentId);
  if (outcome === 'not-saved') return;
  if (outcome === 'missing') {
    app.showToast('未找到这份本机文稿');
    return;
  }
  closeDialog();
  if (outcome === 'opened') app.showToast('已切换文稿');
}

export async function deleteDocument(app: DocumentsActions, documentId: string, name: unknown): Promise<void> {
  if (documentId === app.currentDocumentId()) {
    app.showToast('当前文稿正在使用，不能删除');
    return;
  }
  const shown = typeof name === 'string' && name ? name : '未命名手稿';
  if (!window.confirm(`确定删除“${shown}”吗？删除后无法恢复。`)) return;
  try {
    await app.deleteDocument(documentId);
  } catch (error) {
    console.error('Deleting a local document failed', error);
    app.showToast('删除失败，请稍后重试');
    return;
  }
  await renderList(app);
  app.showToast('本机文稿已删除');
}

export function bindDocumentsDialog(app: DocumentsActions): void {
  document.getElementById('documentsBtn')!.addEventListener('click', () => void openDocumentsDialog(app));
  document.getElementById('closeDocumentsBtn')!.addEventListener('click', closeDialog);
  document.getElementById('newDocumentBtn')!.addEventListener('click', () => void newDocument(app));
  // A click on the backdrop (the dialog element itself, outside its box) closes it.
  dialog().addEventListener('click', (event) => {
    if (event.target === dialog()) closeDialog();
  });
}
