export * from './records';
export * from './failure';
export * from './catalogue';
export * from './defaults';
export * from './validation';
export * from './day';
export * from './moves';
export * from './reminderText';
export { compareText } from './textOrder';
