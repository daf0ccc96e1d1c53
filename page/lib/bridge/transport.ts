// How bridge messages travel. In the window it is the host's web channel; in unit tests a fake.
import { pacedInbox } from './inbox';

export interface Transport {
  send(text: string): void;
  onMessage(handler: (text: string) => void): void;
}

interface QtBridgeObject {
  call(text: string): void;
  message: { connect(handler: (text: string) => void): void };
}

declare global {
  interface Window {
    qt?: { webChannelTransport: unknown };
    QWebChannel?: new (
      transport: unknown,
      ready: (channel: { objects: { bridge: QtBridgeObject } }) => void,
    ) => unknown;
  }
}

/** Connects to the host's "bridge" object; resolves once the channel is up. */
export function connectQtTransport(): Promise<Transport> {
  return new Promise((resolve, reject) => {
    const QWebChannel = window.QWebChannel;
    if (!QWebChannel || !window.qt) {
      reject(new Error('The host bridge is not available'));
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, (channel) => {
      const bridge = channel.objects.bridge;
      resolve({
        send: (text) => bridge.call(text),
        // Half a frame of handling at most between two frames; the rest waits for the next one.
        onMessage: (handler) => bridge.message.connect(pacedInbox(handler, 8).receive),
      });
    });
  });
}
