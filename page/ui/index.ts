export { confirmThen, alertMessage } from './confirm';
