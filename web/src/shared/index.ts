// Constants and rules both pages share.
export * from './account';
export * from './api';
export * from './birthday';
export * from './categories';
export * from './countdown';
export * from './defaults';
export * from './definitions';
export * from './duels';
export * from './fighters';
export * from './flags';
export * from './hats';
export * from './language';
export * from './pals';
export * from './product';
export * from './seasonal';
export * from './slug';
export * from './weather';
