// What the host tests evaluate in the host's page: the page's own host code.
export { callHost, isHostRuntime, onHostEvent } from '../src/host/bridge';
export { writeBytesToPath } from '../src/host/file-writer';
