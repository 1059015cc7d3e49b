// The stage page: one host owns everything on it.
import { registerScenes } from './scenes';
import { StageHost } from './stage/host';

const host = new StageHost();
registerScenes(host);
(window as unknown as { __tumblebyStage?: StageHost }).__tumblebyStage = host;
host.init().catch((error) => console.error('[stage] init failed', error));
