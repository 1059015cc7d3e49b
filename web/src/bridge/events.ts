// Names of the events the native side sends to the pages.
export const EVENTS = {
  state: 'tumbleby://state',
  stageUpdate: 'tumbleby://stage-update',
  cursor: 'tumbleby://cursor',
  env: 'tumbleby://env',
  deepLink: 'tumbleby://deep-link',
  navigate: 'tumbleby://navigate',
  tip: 'tumbleby://tip',
  breakReminder: 'tumbleby://break-reminder',
  petAction: 'tumbleby://pet-action',
  platforms: 'tumbleby://platforms',
  windowRects: 'tumbleby://window-rects',
  update: 'tumbleby://update',
  customSize: 'tumbleby://custom-size',
  stickFight: 'tumbleby://stick-fight',
  weatherClean: 'tumbleby://weather-clean',
  palsMessage: 'tumbleby://pals-message',
  palsStatus: 'tumbleby://pals-status',
  palVisit: 'tumbleby://pal-visit',
  palsReset: 'tumbleby://pals-reset',
  duel: 'tumbleby://duel',
  birthday: 'tumbleby://birthday',
} as const;

export type EventKey = keyof typeof EVENTS;
export type EventName = (typeof EVENTS)[EventKey];
