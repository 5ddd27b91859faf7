// The overlay relay's six requests, as the publisher and the receiver make
// them. On the host's own page the relay is the host's loopback server; on
// the web it is the page's own origin.

export const OVERLAY_API_PREFIX = '/api/overlay/';
export const INVALID_OVERLAY_API_PATH = 'Invalid overlay API path';

export interface SessionDescriptionInit {
  type: string;
  sdp?: string;
}

export type SignalType = 'offer' | 'answer';

export interface RelayFrame {
  revision: number;
  payload: unknown;
}

export interface RelaySignal {
  sessionId: string;
  description: SessionDescriptionInit;
}

/** The address of a relay request: `origin` + path, or the path on the page's own origin when `origin` is empty. */
export function resolveOverlayApiUrl(path: string, origin: string): string {
  if (!path.startsWith(OVERLAY_API_PREFIX)) throw new Error(INVALID_OVERLAY_API_PATH);
  return origin ? `${origin.replace(/\/+$/, '')}${path}` : path;
}

type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

export class RelayClient {
  constructor(
    /** The relay's origin, or empty for the page's own. */
    private readonly origin: () => string,
    private readonly fetchFn: Fetch = (input, init) => fetch(input, init),
  ) {}

  private url(path: string, query: Record<string, string> = {}): string {
    const search = new URLSearchParams(query).toString();
    return resolveOverlayApiUrl(search ? `${path}?${search}` : path, this.origin());
  }

  private post(path: string, body: object | string, keepalive = false): Promise<Response> {
    return this.fetchFn(this.url(path), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: typeof body === 'string' ? body : JSON.stringify(body),
      keepalive,
    });
  }

  private get(path: string, query: Record<string, string>): Promise<Response> {
    return this.fetchFn(this.url(path, query), { cache: 'no-store' });
  }

  /** The receiver's heartbeat. */
  async postPresence(channel: string, sourceId: string): Promise<void> {
    await this.post(`${OVERLAY_API_PREFIX}presence`, { channel, sourceId }, true);
  }

  /** Whether a receiver is present; null for an answer the publisher ignores. */
  async readPresence(channel: string): Promise<{ active: boolean; receiverId: string } | null> {
    const answer = await this.get(`${OVERLAY_API_PREFIX}presence`, { channel });
    if (!answer.ok) return null;
    const body = (await answer.json().catch(() => null)) as { active?: unknown; receiverId?: unknown } | null;
    if (!body || typeof body.active !== 'boolean') return null;
    return { active: body.active, receiverId: typeof body.receiverId === 'string' ? body.receiverId : '' };
  }

  /** Posts a full frame; true when the relay took it. */
  async postFrame(channel: string, payload: unknown): Promise<boolean> {
    return (await this.post(`${OVERLAY_API_PREFIX}frame`, { channel, payload })).ok;
  }

  /** Posts a full frame whose payload is already JSON text (a full page is tens of megabytes); answers the status. */
  async postFrameText(channel: string, payloadText: string): Promise<number> {
    return (await this.post(`${OVERLAY_API_PREFIX}frame`, `{"channel":${JSON.stringify(channel)},"payload":${payloadText}}`)).status;
  }

  /** The newest frame after revision `since`; null when there is none. */
  async readFrame(channel: string, since: number): Promise<RelayFrame | null> {
    const answer = await this.get(`${OVERLAY_API_PREFIX}frame`, { channel, since: String(since) });
    if (answer.status === 204 || !answer.ok) return null;
    const body = (await answer.json().catch(() => null)) as Partial<RelayFrame> | null;
    return body && typeof body.revision === 'number' ? { revision: body.revision, payload: body.payload } : null;
  }

  async postSignal(channel: string, signalType: SignalType, sessionId: string, description: SessionDescriptionInit): Promise<boolean> {
    return (await this.post(`${OVERLAY_API_PREFIX}signal`, { channel, signalType, sessionId, description })).ok;
  }

  /** The latest offer or answer of the channel; null when none (an answer without a description counts as none). */
  async readSignal(channel: string, signalType: SignalType): Promise<RelaySignal | null> {
    const answer = await this.get(`${OVERLAY_API_PREFIX}signal`, { channel, signalType });
    if (answer.status === 202 || answer.status === 204 || !answer.ok) return null;
    const body = (await answer.json().catch(() => null)) as Partial<RelaySignal> | null;
    if (!body || typeof body.sessionId !== 'string' || !body.description || typeof body.description.type !== 'string') return null;
    return { sessionId: body.sessionId, description: body.description };
  }
}
