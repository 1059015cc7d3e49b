import { render } from 'preact';
import { PRODUCT_NAME } from '../shared/product';

function App() {
  return <main><h1>{PRODUCT_NAME}</h1></main>;
}

const root = document.getElementById('app');
if (root) render(<App />, root);
