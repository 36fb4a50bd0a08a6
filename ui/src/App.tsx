export { default } from './components/app/App';
